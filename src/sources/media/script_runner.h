#pragma once

#include <QByteArray>
#include <QString>

namespace kest {

// What a player script answered: its text form and, for pictures, its raw bytes.
// `ok` is false when the script could not be run or failed.
struct ScriptReply {
    bool ok = false;
    QString text;
    QByteArray data;
};

// Runs scripts that drive the media players. Blocking (the player answers first), so it is
// called on a worker only; implementations are safe to call from any one thread at a time.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual ScriptReply run(const QString &script) = 0;
};

// The reply's text, or empty text on any failure.
inline QString runScript(ScriptRunner &runner, const QString &script)
{
    ScriptReply reply = runner.run(script);
    return reply.ok ? reply.text : QString();
}

} // namespace kest
