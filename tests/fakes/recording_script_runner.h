#pragma once

#include "sources/media/script_runner.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace kest {

// Records every script it is given and answers with the reply set for that exact text;
// any other script fails. Safe to use from a worker while the test thread reads it.
class RecordingScriptRunner final : public ScriptRunner {
public:
    ScriptReply run(const QString &script) override
    {
        QMutexLocker lock(&m_mutex);
        m_scripts.append(script);
        return m_replies.value(script);
    }

    void answer(const QString &script, const QString &text, const QByteArray &data = {})
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert(script, ScriptReply{true, text, data});
    }

    QStringList scripts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_scripts;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_scripts;
    QHash<QString, ScriptReply> m_replies;
};

} // namespace kest
