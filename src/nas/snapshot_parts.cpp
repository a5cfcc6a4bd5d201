/*
 * Turns the NAS's JSON answers into the fields of a NASInfo record, holding no state between
 * calls. The read and apply functions each take one answer and overwrite their own part of the
 * record, so a figure absent from a new answer does not linger from an earlier one. Volume numbers
 * parsed from paths are the link between shares and volumes: readShares collects them by share
 * name and makeShare looks them up again. noteMissingStorage judges the volumes and disks that
 * readStorage has filled in, so it has to run after it.
 */
#include "nas/snapshot_parts.h"

#include "nas/dsm_values.h"
#include "nas/nas_texts.h"
#include "platform/natural_collator.h"

#include <QRegularExpression>

#include <algorithm>

namespace kest::snapshot {
namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A missing figure stays missing instead of turning into 0, so a caller can tell "not reported"
// from "idle".
std::optional<double> divided(std::optional<double> figure, double by)
{
    if (!figure)
        return std::nullopt;
    return dsm::finite(*figure / by);
}

} // namespace

void readSystem(NASInfo &record, const QJsonObject &system, const QString &host)
{
    record.name = dsm::string(system, key("model")).value_or(host);
    record.temp = dsm::number(system.value(key("sys_temp")));
    if (!record.temp)
        record.temp = dsm::number(system.value(key("temperature")));
}

void readStorage(NASInfo &record, const QJsonObject &storage)
{
    QList<Volume> volumes;
    for (const QJsonObject &v : dsm::objects(storage, key("volumes")))
        if (std::optional<Volume> volume = parseVolume(v))
            volumes.append(*volume);
    sortVolumesByName(volumes);
    record.volumes = volumes;
    // Unlike the volumes, the disks are appended straight to the record, so without this a second
    // reading would list each disk twice.
    record.disks.clear();
    for (const QJsonObject &d : dsm::objects(storage, key("disks")))
        record.disks.append(parseDisk(d));
}

// A volume without a readable size, total or used figure gives none, and readStorage then leaves
// it out of the list.
std::optional<Volume> parseVolume(const QJsonObject &volume)
{
    const std::optional<QJsonObject> size = dsm::object(volume, key("size"));
    if (!size)
        return std::nullopt;
    const std::optional<double> total = dsm::number(size->value(key("total")));
    const std::optional<double> used = dsm::number(size->value(key("used")));
    if (!total || !used)
        return std::nullopt;
    const std::optional<qint64> totalBytes = dsm::int64(total);
    // The answer gives total and used, so free space is their difference: a total of 1000 with 400
    // used leaves 600.
    const std::optional<qint64> freeBytes = dsm::int64(*total - *used);
    if (!totalBytes || !freeBytes)
        return std::nullopt;

    Volume result;
    if (const std::optional<QString> number = volumeNumber(dsm::string(volume, key("vol_path"))))
        result.name = QStringLiteral("볼륨 ") + *number;
    else
        result.name = dsm::string(volume, key("display_name")).value_or(QStringLiteral("볼륨"));
    result.isInternal = true;
    result.totalBytes = *totalBytes;
    result.freeBytes = *freeBytes;
    return result;
}

NASInfo::Disk parseDisk(const QJsonObject &disk)
{
    NASInfo::Disk result;
    result.name = dsm::string(disk, key("name"))
                      .value_or(dsm::string(disk, key("id")).value_or(QStringLiteral("디스크")));
    result.temp = dsm::number(disk.value(key("temp")));
    result.status = dsm::string(disk, key("status")).value_or(QString());
    return result;
}

std::optional<QString> volumeNumber(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    // The pattern is not anchored, so the first "volume" directly followed by digits counts
    // wherever it stands in the path: "/volume12/photo" gives "12". Being static, it is compiled
    // only once.
    static const QRegularExpression pattern(QStringLiteral("volume(\\d+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(*path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

void sortVolumesByName(QList<Volume> &volumes)
{
    const QCollator collator = naturalCollator();
    // Stable, so volumes whose names compare equal keep the order of the answer.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [&](const Volume &a, const Volume &b) { return collator.compare(a.name, b.name) < 0; });
}

QList<QJsonObject> listedTasks(const QJsonObject &taskList)
{
    return dsm::objects(taskList, key("task_list")).mid(0, maxTasks);
}

qint64 taskId(const QJsonObject &listed)
{
    return dsm::int64(dsm::number(listed.value(key("task_id")))).value_or(-1);
}

NASInfo::Task makeTask(const QJsonObject &listed, const QJsonObject &status)
{
    NASInfo::Task task;
    task.name = dsm::string(listed, key("name")).value_or(QStringLiteral("백업"));
    // The status answer is preferred, with the listed state as the fallback when it has none.
    task.status = dsm::string(status, key("state")).value_or(dsm::string(listed, key("state")).value_or(QString()));
    task.last = dsm::string(status, key("last_bkp_result"));
    if (!task.last)
        task.last = dsm::string(status, key("last_bkp_time"));
    return task;
}

ShareList readShares(const QJsonObject &shareList)
{
    ShareList result;
    for (const QJsonObject &share : dsm::objects(shareList, key("shares"))) {
        const std::optional<QString> name = dsm::string(share, key("name"));
        if (!name)
            continue;
        // The list keeps a repeated name, while the maps below hold one entry per name, the later
        // one replacing the earlier.
        result.names.append(*name);
        if (const std::optional<QString> volume = volumeNumber(dsm::string(share, key("vol_path"))))
            result.volumes.insert(*name, *volume);
        const std::optional<double> megabytes = dsm::number(share.value(key("share_quota_used")));
        // A share with zero or no usage gets no entry, which lowers the count that
        // needsMeasuring() compares: with five names, two entries are enough and one is not.
        if (megabytes && *megabytes > 0)
            if (const std::optional<qint64> bytes = dsm::int64(*megabytes * 1048576.0))
                result.quotas.insert(*name, *bytes);
    }
    return result;
}

NASInfo::Share makeShare(const QString &name, qint64 used, const QMap<QString, QString> &volumes)
{
    NASInfo::Share share;
    share.name = name;
    share.used = used;
    const auto found = volumes.constFind(name);
    // A share with no known volume number keeps the field's default.
    if (found != volumes.cend())
        share.volume = *found;
    return share;
}

QList<NASInfo::Share> sharesFrom(const QMap<QString, qint64> &sizes, const QMap<QString, QString> &volumes)
{
    QList<NASInfo::Share> shares;
    shares.reserve(sizes.size());
    // The map iterates in name order, so the shares come out sorted by name until sortSharesByUsed
    // reorders them.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        shares.append(makeShare(it.key(), it.value(), volumes));
    return shares;
}

void sortSharesByUsed(QList<NASInfo::Share> &shares)
{
    // Largest first; shares of equal size keep their previous order.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const NASInfo::Share &a, const NASInfo::Share &b) { return a.used > b.used; });
}

void noteMissingStorage(NASInfo &record)
{
    // Either a volume or a disk is enough to skip the note, and an error already in the record is
    // then left as it is.
    if (record.volumes.isEmpty() && record.disks.isEmpty())
        record.error = nastext::storageNeedsAdmin();
}

void applyUtilization(NASInfo &record, const QJsonObject &utilization, const QStringList &cpuLoadKeys)
{
    record.cpu.reset();
    if (const std::optional<QJsonObject> cpu = dsm::object(utilization, key("cpu"))) {
        double sum = 0;
        // A load key missing from the answer adds 0, so the CPU figure is none only when the whole
        // cpu object is absent or the result is not usable.
        for (const QString &loadKey : cpuLoadKeys)
            sum += dsm::number(cpu->value(loadKey)).value_or(0);
        record.cpu = divided(sum, 100);
        // The parts are percentages summed before dividing: 30 and 12 give 0.42, while 70 and 50
        // would give 1.2 and are capped at 1.
        if (record.cpu && *record.cpu > 1)
            record.cpu = 1;
    }

    const std::optional<QJsonObject> memory = dsm::object(utilization, key("memory"));
    record.memory = memory ? divided(dsm::number(memory->value(key("real_usage"))), 100) : std::nullopt;
    record.memoryTotal.reset();
    if (memory)
        if (const std::optional<double> kilobytes = dsm::number(memory->value(key("total_real"))))
            record.memoryTotal = dsm::int64(*kilobytes * 1024);

    record.rx.reset();
    record.tx.reset();
    for (const QJsonObject &device : dsm::objects(utilization, key("network"))) {
        // Only the entry named "total" is read; without one, both rates stay none.
        if (dsm::string(device, key("device")) == QStringLiteral("total")) {
            record.rx = dsm::number(device.value(key("rx")));
            record.tx = dsm::number(device.value(key("tx")));
            break;
        }
    }

    record.diskBusy.reset();
    if (const std::optional<QJsonObject> disk = dsm::object(utilization, key("disk")))
        if (const std::optional<QJsonObject> total = dsm::object(*disk, key("total")))
            record.diskBusy = divided(dsm::number(total->value(key("utilization"))), 100);
}

} // namespace kest::snapshot
