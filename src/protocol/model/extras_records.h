#pragma once

#include "protocol/json/codec.h"
#include "protocol/model/nas_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// Time spent today in one frontmost application. Identity: bundleID.
struct AppTime {
    QString bundleID;
    QString name;
    double seconds = 0; // grows in steps of 5
    KEST_FIELDS(AppTime, bundleID, name, seconds)
};

// One process of the busiest-processes sample. Identity: pid.
struct ProcInfo {
    qint32 pid = 0;
    QString name;
    double cpu = 0;   // percent, as the process listing gives it, unscaled
    double memMB = 0; // resident size in MiB, fraction kept
    std::optional<QString> bundleID;
    KEST_FIELDS(ProcInfo, pid, name, cpu, memMB, bundleID)
};

// Latency, public address and the history of network outages.
struct NetCheck {
    // One period without answers to echo requests; open while it has no end.
    struct Outage {
        Date start;
        std::optional<Date> end;
        KEST_FIELDS(Outage, start, end)
    };

    static constexpr qsizetype maxOutages = 10;

    std::optional<double> pingMs; // milliseconds, fraction kept
    std::optional<QString> ip;
    QList<Outage> outages; // the newest maxOutages, oldest first
    KEST_FIELDS(NetCheck, pingMs, ip, outages)
};

// Backup state at the last reading.
struct BackupInfo {
    std::optional<Date> last;
    bool auto_ = false; // "auto" on the wire: automatic backups are on
    bool running = false;
    std::optional<double> progress; // unscaled, never negative
    double interval = 3600;         // seconds between automatic backups

    // Declared by hand only because "auto" cannot name a member.
    static constexpr auto kestFields()
    {
        return std::tuple{json::field("last", &BackupInfo::last), json::field("auto", &BackupInfo::auto_),
                          json::field("running", &BackupInfo::running),
                          json::field("progress", &BackupInfo::progress),
                          json::field("interval", &BackupInfo::interval)};
    }
    KEST_EQUALITY(BackupInfo)
};

// A record the helper never fills; tablets may send it, so it is still read strictly.
struct Thermals {
    std::optional<double> cpu;
    std::optional<double> gpu;
    QList<qint64> fans;
    QList<qint64> fanMax;
    KEST_FIELDS(Thermals, cpu, gpu, fans, fanMax)
};

// One job of a render application. Identity: renderJobIdentity.
struct RenderJob {
    QString app;
    QString title;
    std::optional<double> progress; // fraction, 1 = done
    std::optional<QString> status;  // Final Cut Pro rows only
    KEST_FIELDS(RenderJob, app, title, progress, status)
};

// app and title run together with no separator: "Compressor" + "Movie" → "CompressorMovie".
inline QString renderJobIdentity(const RenderJob &job)
{
    return job.app + job.title;
}

// The helper's secondary facts, sent whole as the payload of `extras`. Made without values it
// writes exactly appTime, processes and renders, each [].
struct Extras {
    QList<AppTime> appTime;   // at most 8, most seconds first
    QList<ProcInfo> processes; // at most 8, busiest first
    std::optional<NetCheck> net;
    std::optional<BackupInfo> backup;
    std::optional<Thermals> thermals; // never filled by the helper
    QList<RenderJob> renders;
    std::optional<QList<RenderJob>> fcpTasks; // [] while Final Cut Pro runs without a task list
    std::optional<NASInfo> nas;
    KEST_FIELDS(Extras, appTime, processes, net, backup, thermals, renders, fcpTasks, nas)
};

} // namespace kest
