#include "nas/nas_source.h"

#include "nas/dsm_http.h"
#include "nas/task.h"

#include "nas/snapshot_parts.h"

namespace kest {

Task<Outcome<NASInfo>> NASSource::fetchAll(quint64 generation)
{
    // Strictly one request after another; the first failure ends the snapshot.
    NASInfo record;

    const Outcome<QJsonObject> system = co_await call(QStringLiteral("SYNO.Core.System"), QStringLiteral("info"), 1, {});
    if (!system)
        co_return system.failure;
    snapshot::readSystem(record, *system, host_);

    const Outcome<QJsonObject> storage
        = co_await call(QStringLiteral("SYNO.Storage.CGI.Storage"), QStringLiteral("load_info"), 1, {});
    if (!storage)
        co_return storage.failure;
    snapshot::readStorage(record, *storage);

    const Outcome<QJsonObject> taskList = co_await call(QStringLiteral("SYNO.Backup.Task"), QStringLiteral("list"), 1, {});
    if (!taskList)
        co_return taskList.failure;
    for (const QJsonObject &listed : snapshot::listedTasks(*taskList)) {
        const Outcome<QJsonObject> status
            = co_await call(QStringLiteral("SYNO.Backup.Task"), QStringLiteral("status"), 1,
                            QStringLiteral("&task_id=") + QString::number(snapshot::taskId(listed)));
        if (!status)
            co_return status.failure;
        record.tasks.append(snapshot::makeTask(listed, *status));
    }

    const Outcome<QJsonObject> shareList
        = co_await call(QStringLiteral("SYNO.Core.Share"), QStringLiteral("list"), 1,
                        QStringLiteral("&shareType=all&additional=%5B%22share_quota%22%2C%22volume_status%22%5D"));
    if (!shareList)
        co_return shareList.failure;
    // What follows measures folders and records their volumes: not for settings that no longer hold.
    if (isStale(generation))
        co_return NASFailure::stale();
    const snapshot::ShareList shares = snapshot::readShares(*shareList);
    QMap<QString, qint64> sizes = shares.quotas;
    if (shares.needsMeasuring()) {
        measureShares(shares.names);
        // Read right after the hand-over, so a measurement it started counts as running.
        sizes = shareSizes_;
        record.measuring = measuringShares_;
    }
    setShareVolumes(shares.volumes);
    record.shares = snapshot::sharesFrom(sizes, shares.volumes);
    snapshot::sortSharesByUsed(record.shares);

    snapshot::noteMissingStorage(record);
    co_return record;
}

Task<Done> NASSource::fetchUtilization(quint64 generation)
{
    const Outcome<QJsonObject> answer
        = co_await call(QStringLiteral("SYNO.Core.System.Utilization"), QStringLiteral("get"), 1, {});
    // A failed poll changes nothing; the next tick tries again. Settings saved meanwhile may
    // name another NAS: its load belongs to neither the new record nor its failure record.
    if (!answer || isStale(generation) || !info_)
        co_return Done{};
    NASInfo record = *info_;
    snapshot::applyUtilization(record, *answer, cpuLoadKeys);
    loadNasGeneration_ = nasGeneration_;
    setInfo(record);
    co_return Done{};
}

} // namespace kest
