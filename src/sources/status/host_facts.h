#pragma once

#include "sources/status/system_roots.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// The processor's name: the first "model name" of cpuinfo (many ARM boards have none).
std::optional<QString> readChip(const SystemRoots &roots);

// The machine's model: the DMI product name, else the device-tree model.
std::optional<QString> readModel(const SystemRoots &roots);

// The computer's name for display: PRETTY_HOSTNAME of machine-info, else the host name.
std::optional<QString> computerNameFrom(const std::optional<QByteArray> &machineInfo,
                                        const std::optional<QByteArray> &hostname);

// Seconds since boot, time spent suspended included (the first figure of /proc/uptime).
std::optional<double> readUptime(const SystemRoots &roots);
std::optional<double> uptimeFrom(const std::optional<QByteArray> &procUptime);

// Physical memory in bytes (sysconf); it is MemTotal and is there even when meminfo is not.
double physicalMemoryBytes();

// "Wi-Fi" for a wireless interface, "Ethernet" for a wired one on real hardware, else the
// interface name itself.
QString interfaceDisplayName(const SystemRoots &roots, const QString &bsd);

} // namespace kest
