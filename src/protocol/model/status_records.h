#pragma once

#include "protocol/json/codec.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What the helper reports about the computer itself: status, volumes, batteries,
// installed applications and calendar events. Sizes ending in GB are bytes / 2^30,
// rates ending in Bps are bytes per second, loads and shares run from 0 to 1.

namespace kest {

struct NetInterface {
    QString bsd;
    QString name;
    QString ip;
    double inBps = 0;
    double outBps = 0;
    KEST_FIELDS(NetInterface, bsd, name, ip, inBps, outBps)
};

struct MacStatus {
    double cpu = 0;
    std::optional<double> gpu;
    double memory = 0;
    double memoryUsedGB = 0;
    double memoryTotalGB = 0;
    std::optional<double> cpuUser;
    std::optional<double> cpuSystem;
    std::optional<double> memWiredGB;
    std::optional<double> memAppGB;
    std::optional<double> memCompressedGB;
    std::optional<double> memCacheGB;
    std::optional<double> memFreeGB;
    std::optional<double> gpuMemUsedGB;
    std::optional<double> gpuMemTotalGB;
    std::optional<QString> chip;
    std::optional<double> netInBps;
    std::optional<double> netOutBps;
    std::optional<QString> ip;
    std::optional<QString> interface;
    std::optional<QList<NetInterface>> interfaces;
    std::optional<QString> name;
    std::optional<QString> model;
    std::optional<double> uptime;
    KEST_FIELDS(MacStatus, cpu, gpu, memory, memoryUsedGB, memoryTotalGB, cpuUser, cpuSystem, memWiredGB,
                memAppGB, memCompressedGB, memCacheGB, memFreeGB, gpuMemUsedGB, gpuMemTotalGB, chip, netInBps,
                netOutBps, ip, interface, interfaces, name, model, uptime)
};

// Identity: name.
struct Volume {
    QString name;
    bool isInternal = false;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    KEST_FIELDS(Volume, name, isInternal, totalBytes, freeBytes)
};

// Identity: name.
struct Battery {
    QString name;
    qint64 percent = 0;
    bool charging = false;
    QString symbol;
    KEST_FIELDS(Battery, name, percent, charging, symbol)
};

// Identity: bundleID.
struct AppInfo {
    QString name;
    QString bundleID;
    QByteArray icon; // PNG; empty when the icon could not be drawn
    std::optional<Date> lastUsed;
    KEST_FIELDS(AppInfo, name, bundleID, icon, lastUsed)
};

struct CalEvent {
    QString title;
    Date start;
    Date end;
    bool allDay = false;
    QList<double> color{0.5, 0.5, 0.5}; // sRGB red, green, blue
    QString calendar;
    KEST_FIELDS(CalEvent, title, start, end, allDay, color, calendar)
};

} // namespace kest
