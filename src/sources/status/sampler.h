#pragma once

#include "platform/interface_table.h"
#include "protocol/json/date.h"
#include "protocol/model/status_records.h"
#include "sources/status/computer_name.h"
#include "sources/status/cpu_ticks.h"
#include "sources/status/gpu_figures.h"
#include "sources/status/memory_figures.h"
#include "sources/status/network_figures.h"
#include "sources/status/small_file.h"
#include "sources/status/system_roots.h"
#include "sources/status/volumes.h"

#include <QHash>

#include <functional>
#include <memory>

namespace kest {

// What the sampler reads from. Members left empty get the live system's reader.
struct SamplerSetup {
    SystemRoots roots;
    std::shared_ptr<InterfaceTable> interfaces;
    std::function<Date()> clock;             // wall clock, for the network rates
    std::function<double()> physicalMemory; // bytes
    CapacityProbe capacity;                  // capacity of a mounted volume
};

// Measures the computer for the tablet's status panel. Keeps the processor ticks and
// network counters of the previous sample, so each sample's shares and rates cover the time
// since the previous call, whoever made it (network rates start again after a gap longer
// than sampling's pace: see measureNetwork). Runs on the main thread; nothing here waits on
// the network or another process.
class Sampler final {
public:
    explicit Sampler(SamplerSetup setup = {});

    // One status, measured against and then replacing the previous sample. Never fails:
    // what cannot be read gives zeros or absent fields.
    MacStatus sample();
    // Mounted volumes: start-up volume first, then external disks in mount order.
    QList<Volume> volumes() const;
    // The computer's batteries, then the peripherals'.
    QList<Battery> batteries();

    CpuShares cpuUsage();
    MemoryFigures memory();
    GpuFigures gpu();
    NetworkFigures network();

    // Tick totals of the previous processor sample.
    std::optional<CpuTicks> prevTicks;
    // Byte counters of every counted interface at the previous network sample, by link.
    QHash<LinkKey, LinkCounters> prevNet;
    // When the previous network sample was taken.
    std::optional<Date> prevNetTime;

private:
    QString displayName(const QString &bsd);
    const std::optional<QString> &chip();
    const std::optional<QString> &model();

    SamplerSetup m_setup;
    // The kernel files read at every sample, kept open between samples.
    std::unique_ptr<KeptFile> m_stat, m_meminfo, m_uptime;
    std::unique_ptr<ComputerName> m_name;
    std::unique_ptr<GpuCards> m_gpuCards;
    // Read once: neither the processor nor the machine changes while the helper runs.
    std::optional<std::optional<QString>> m_chip;
    std::optional<std::optional<QString>> m_model;
    // Display names by interface name, looked up once each.
    QHash<QString, QString> m_interfaceNameCache;
};

} // namespace kest
