#pragma once

#include "protocol/json/codec.h"
#include "protocol/model/status_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// Snapshot of the NAS, carried to the tablets only inside Extras. A record made without
// values is the shape of a failed refresh: name "", empty lists, measuring false; the
// monitor then sets only `error`.
struct NASInfo {
    // Identity: name.
    struct Disk {
        QString name;              // else the disk's identifier, else "디스크"
        std::optional<double> temp; // as the NAS reports it, unconverted
        QString status;            // "" when the NAS gives none
        KEST_FIELDS(Disk, name, temp, status)
    };

    // One backup task of the NAS. Identity: name.
    struct Task {
        QString name;                // else "백업"
        QString status;
        std::optional<QString> last; // last result, else last time, as the NAS words it
        KEST_FIELDS(Task, name, status, last)
    };

    // One shared folder. Identity: name.
    struct Share {
        QString name;
        qint64 used = 0;               // bytes
        std::optional<QString> volume; // volume number, such as "1"
        KEST_FIELDS(Share, name, used, volume)
    };

    QString name;
    std::optional<double> temp;
    QList<Volume> volumes;
    QList<Disk> disks;
    QList<Task> tasks;
    QList<Share> shares;
    bool measuring = false;
    // Load figures from the utilization poll: fractions 0…1, except memoryTotal (bytes)
    // and rx/tx (the NAS's own rate unit).
    std::optional<double> cpu;
    std::optional<double> memory;
    std::optional<qint64> memoryTotal;
    std::optional<double> diskBusy;
    std::optional<double> rx;
    std::optional<double> tx;
    std::optional<QString> error; // Korean text for the user
    KEST_FIELDS(NASInfo, name, temp, volumes, disks, tasks, shares, measuring, cpu, memory, memoryTotal,
                diskBusy, rx, tx, error)
};

} // namespace kest
