#pragma once

#include "protocol/model/nas_records.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The pieces of a NAS record read from the NAS's answers, one step per request. Pure: the
// monitor sends the requests and keeps the results.
namespace kest::snapshot {

// Step 1, the system answer: the model name (else `host` as set) and the temperature.
void readSystem(NASInfo &record, const QJsonObject &system, const QString &host);
// Step 2, the storage answer: volumes ordered by name, disks in answer order.
void readStorage(NASInfo &record, const QJsonObject &storage);

std::optional<Volume> parseVolume(const QJsonObject &volume);
NASInfo::Disk parseDisk(const QJsonObject &disk);
// The digits after "volume" in a path such as "/volume12/photo".
std::optional<QString> volumeNumber(const std::optional<QString> &path);
void sortVolumesByName(QList<Volume> &volumes);

// Step 3: the backup tasks worth a status request (the first six) and their ids (-1: none).
constexpr int maxTasks = 6;
QList<QJsonObject> listedTasks(const QJsonObject &taskList);
qint64 taskId(const QJsonObject &listed);
NASInfo::Task makeTask(const QJsonObject &listed, const QJsonObject &status);

// Step 4, the share list.
struct ShareList {
    QStringList names;               // in answer order, repeats kept
    QMap<QString, QString> volumes;  // share name -> volume number
    QMap<QString, qint64> quotas;    // share name -> bytes used, for shares reporting a quota
    // Too few quotas to list the shares by them: measure the folders instead.
    bool needsMeasuring() const { return quotas.size() < names.size() / 2; }
};
ShareList readShares(const QJsonObject &shareList);

NASInfo::Share makeShare(const QString &name, qint64 used, const QMap<QString, QString> &volumes);
QList<NASInfo::Share> sharesFrom(const QMap<QString, qint64> &sizes, const QMap<QString, QString> &volumes);
void sortSharesByUsed(QList<NASInfo::Share> &shares);

// Step 5: the note for an account that sees no storage.
void noteMissingStorage(NASInfo &record);

// The load figures of a utilization answer, written into the held record.
void applyUtilization(NASInfo &record, const QJsonObject &utilization, const QStringList &cpuLoadKeys);

} // namespace kest::snapshot
