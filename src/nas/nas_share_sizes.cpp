/*
 * Measures the shared folders a snapshot lists, one after another, and caches their sizes in
 * memory and in the preferences. fetchAll hands the names to measureShares, which starts
 * measureShareSizes when the cache is too old or covers other folders. That awaits dirSize for one
 * folder at a time and puts each size into the record shown. Members may change during a wait, so
 * the NAS generation is compared again afterwards.
 */
#include "nas/nas_source.h"

#include "nas/dsm_http.h"
#include "nas/task.h"

#include "nas/dsm_values.h"
#include "nas/nas_texts.h"
#include "nas/snapshot_parts.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QSet>

namespace kest {
namespace {

constexpr qint64 freshForSeconds = 21'600;
// At the default wait of 2 s, 300 polls give one folder about ten minutes.
constexpr int maxSizePolls = 300;

const QString dirSizeApi = QStringLiteral("SYNO.FileStation.DirSize");

} // namespace

void NASSource::measureShares(const QStringList &names)
{
    if (measuringShares_)
        return;
    const QSet<QString> listed(names.cbegin(), names.cend());
    const QList<QString> cachedNames = shareSizes_.keys();
    const QSet<QString> cached(cachedNames.cbegin(), cachedNames.cend());
    // A stamp later than now counts as fresh.
    if (shareSizesAt_ && shareSizesAt_->secsTo(setup_.now()) < freshForSeconds && cached == listed)
        return;
    // Set before the task starts: fetchAll reads the flag as soon as this call returns, and a
    // second call meanwhile ends at the first check.
    setMeasuringShares(true);
    // Runs on alone; only a save naming another NAS stops it.
    Task<Done> running = measureShareSizes(names, nasGeneration_);
}

Task<Done> NASSource::measureShareSizes(QStringList names, quint64 nasGeneration)
{
    for (const QString &name : names) {
        const Outcome<qint64> size = co_await dirSize(QStringLiteral("/") + name, nasGeneration);
        // Stale: the save that named another NAS has already reset the measuring state.
        if (size.isGone())
            co_return Done{};
        if (!size)
            continue; // the folder keeps any size measured before
        QMap<QString, qint64> sizes = shareSizes_;
        sizes.insert(name, *size);
        setShareSizes(sizes);
        saveShareSizes();
        if (info_) {
            NASInfo record = *info_;
            record.shares = sharesFromMeasuredSizes();
            snapshot::sortSharesByUsed(record.shares);
            setInfo(record);
        }
    }

    // Folders no longer listed are dropped; left in, they would keep the cached names from
    // matching the list, and the next snapshot would measure again.
    const QSet<QString> listed(names.cbegin(), names.cend());
    QMap<QString, qint64> sizes = shareSizes_;
    sizes.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
    setShareSizes(sizes);
    // Stamped even if a folder failed. With a and b listed and b never measured, the cache holds
    // only a, so the next snapshot measures again; had b an older size, that would stay until the
    // stamp ages.
    setShareSizesAt(setup_.now());
    saveShareSizes();
    setup_.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizesAt), *shareSizesAt_);
    // The shares listed stay until the next snapshot, names just removed included.
    if (info_) {
        NASInfo record = *info_;
        record.measuring = false;
        setInfo(record);
    }
    setMeasuringShares(false);
    co_return Done{};
}

Task<Outcome<qint64>> NASSource::dirSize(QString path, quint64 nasGeneration)
{
    // After every wait: requests go to the address and session current when they are
    // built, which after a save naming another NAS are that NAS's.
    const Outcome<QJsonObject> started = co_await call(
        dirSizeApi, QStringLiteral("start"), 2, QStringLiteral("&path=%5B%22") + dsm::encodeStrictly(path) + QStringLiteral("%22%5D"));
    // Gone is tested first because isOtherNas reads a member of the monitor. The NAS check
    // precedes the plain failure, which would let the caller go on to the next folder.
    if (started.isGone())
        co_return started.failure;
    if (isOtherNas(nasGeneration))
        co_return NASFailure::stale();
    if (!started)
        co_return started.failure;
    const std::optional<QString> taskId = dsm::string(*started, QStringLiteral("taskid"));
    if (!taskId)
        co_return NASFailure::error(nastext::sizeUnavailable());
    const QString task = QStringLiteral("&taskid=%22") + dsm::encodeStrictly(*taskId) + QStringLiteral("%22");

    for (int polls = 0;;) {
        if (!co_await Pause{this, setup_.timings.sizePollWait})
            co_return NASFailure::gone();
        if (isOtherNas(nasGeneration))
            co_return NASFailure::stale();
        const Outcome<QJsonObject> status = co_await call(dirSizeApi, QStringLiteral("status"), 2, task);
        if (status.isGone())
            co_return status.failure;
        if (isOtherNas(nasGeneration))
            co_return NASFailure::stale();
        if (!status)
            co_return status.failure;
        const QJsonValue finished = status->value(QStringLiteral("finished"));
        // A finished answer without a usable total counts as unfinished, so polling goes on up to
        // the limit.
        if (finished.isBool() && finished.toBool())
            if (const std::optional<qint64> total = dsm::int64(dsm::number(status->value(QStringLiteral("total_size")))))
                co_return *total;
        if (++polls == maxSizePolls) {
            const Outcome<QJsonObject> stopped = co_await call(dirSizeApi, QStringLiteral("stop"), 2, task);
            // Only a destroyed monitor or another NAS matters here; if the stop itself fails, the
            // folder is still reported as too slow.
            if (stopped.isGone())
                co_return NASFailure::gone();
            if (isOtherNas(nasGeneration))
                co_return NASFailure::stale();
            co_return NASFailure::error(nastext::sizeTooSlow());
        }
    }
}

QList<NASInfo::Share> NASSource::sharesFromMeasuredSizes() const
{
    return snapshot::sharesFrom(shareSizes_, shareVolumes_);
}

} // namespace kest
