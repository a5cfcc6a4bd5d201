#pragma once

#include "sources/media/script_runner.h"

namespace kest {

// The scripted players do not exist on Linux: every script fails at once, so each reading
// comes out absent.
class UnavailableScriptRunner final : public ScriptRunner {
public:
    ScriptReply run(const QString &) override { return {}; }
};

} // namespace kest
