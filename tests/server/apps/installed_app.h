#pragma once

#include "platform/workspace.h"

namespace kest::test {

// An installed application as the workspace lists it, by identifier and name.
inline InstalledApp installed(const QString &id, const QString &name)
{
    InstalledApp app;
    app.bundleID = id;
    app.displayName = name;
    return app;
}

} // namespace kest::test
