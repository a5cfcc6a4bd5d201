#pragma once

#include "platform/process_table.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace kest {

// Readings from a script: each read gives the next snapshot, and the last one again once the
// script is spent. A process is ended only while `running` holds it with the start time given.
class FakeProcessTable final : public ProcessTable {
public:
    ProcessSnapshot read() override
    {
        QMutexLocker lock(&mutex);
        ++reads;
        if (script.isEmpty())
            return {};
        return script.size() > 1 ? script.takeFirst() : script.first();
    }
    bool terminate(qint32 pid, quint64 startTicks) override
    {
        QMutexLocker lock(&mutex);
        asked.append({pid, startTicks});
        const auto found = running.constFind(pid);
        if (found == running.cend() || *found != startTicks)
            return false;
        terminated.append(pid);
        return true;
    }

    void setScript(QList<ProcessSnapshot> snapshots)
    {
        QMutexLocker lock(&mutex);
        script = std::move(snapshots);
    }
    int readCount()
    {
        QMutexLocker lock(&mutex);
        return reads;
    }

    QMutex mutex;
    QList<ProcessSnapshot> script;
    int reads = 0;
    QHash<qint32, quint64> running;                // pid -> start, for terminate
    QList<std::pair<qint32, quint64>> asked;       // every terminate, granted or not
    QList<qint32> terminated;                      // the ones granted
};

} // namespace kest
