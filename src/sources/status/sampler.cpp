/*
 * Gathers the computer's figures into one status record, and lists volumes and batteries through
 * the same setup. The constructor fills the gaps in the setup and then builds the file readers on
 * its roots, so the methods can use both without checks. sample() runs the part readers, converts
 * bytes to GB and filters the finished record. cpuUsage() and network() also move their stored
 * reference forward, so calling either between two samples shortens the interval the next one
 * covers. Chip, model and interface names are looked up on demand and then kept.
 */
#include "sources/status/sampler.h"

#include "platform/linux/linux_interface_table.h"
#include "sources/status/batteries.h"
#include "sources/status/finite_status.h"
#include "sources/status/host_facts.h"
#include "sources/status/small_file.h"

namespace kest {

namespace {

constexpr double bytesPerGB = 1073741824.0; // 2^30

// Absent stays absent, so an unknown figure is not shown as zero; 8589934592 bytes give 8.
std::optional<double> inGB(const std::optional<double> &bytes)
{
    if (!bytes)
        return std::nullopt;
    return *bytes / bytesPerGB;
}

} // namespace

Sampler::Sampler(SamplerSetup setup) : m_setup(std::move(setup))
{
    if (!m_setup.interfaces)
        m_setup.interfaces = std::make_shared<LinuxInterfaceTable>();
    if (!m_setup.clock)
        m_setup.clock = &Date::now;
    if (!m_setup.physicalMemory)
        m_setup.physicalMemory = &physicalMemoryBytes;
    if (!m_setup.capacity)
        m_setup.capacity = &statvfsCapacity;
    // Taken from m_setup, as the parameter has already been moved from.
    const QString &proc = m_setup.roots.proc;
    m_stat = std::make_unique<KeptFile>(proc + QStringLiteral("/stat"));
    m_meminfo = std::make_unique<KeptFile>(proc + QStringLiteral("/meminfo"));
    m_uptime = std::make_unique<KeptFile>(proc + QStringLiteral("/uptime"));
    m_name = std::make_unique<ComputerName>(m_setup.roots);
    m_gpuCards = std::make_unique<GpuCards>(m_setup.roots.sys);
}

MacStatus Sampler::sample()
{
    const MemoryFigures mem = memory();
    const CpuShares cpu = cpuUsage();
    const GpuFigures graphics = gpu();
    NetworkFigures net = network();

    MacStatus s;
    s.cpu = cpu.user + cpu.system;
    s.gpu = graphics.utilisation;
    // A total of 0 gives a share of 0 instead of a division by zero.
    s.memory = mem.total > 0 ? mem.used / mem.total : 0;
    s.memoryUsedGB = mem.used / bytesPerGB;
    s.memoryTotalGB = mem.total / bytesPerGB;
    s.cpuUser = cpu.user;
    s.cpuSystem = cpu.system;
    s.memWiredGB = mem.wired / bytesPerGB;
    s.memAppGB = mem.application / bytesPerGB;
    s.memCompressedGB = mem.compressed / bytesPerGB;
    s.memCacheGB = mem.cached / bytesPerGB;
    s.memFreeGB = mem.free / bytesPerGB;
    s.gpuMemUsedGB = inGB(graphics.inUseBytes);
    s.gpuMemTotalGB = inGB(graphics.allocatedBytes);
    s.chip = chip();
    s.netInBps = net.receivedTotal;
    s.netOutBps = net.sentTotal;
    s.ip = std::move(net.ip);
    s.interface = std::move(net.interface);
    s.interfaces = std::move(net.interfaces);
    s.name = m_name->current();
    s.model = model();
    s.uptime = uptimeFrom(m_uptime->read());
    // Has to follow the last assignment: a figure set after it would go out unchecked.
    dropNonFiniteFigures(s);
    return s;
}

QList<Volume> Sampler::volumes() const
{
    return listVolumes(m_setup.roots, m_setup.capacity);
}

QList<Battery> Sampler::batteries()
{
    return listBatteries(m_setup.roots, m_name->current());
}

CpuShares Sampler::cpuUsage()
{
    // Only the first line is wanted; the interrupt lines after it can be long.
    const auto text = m_stat->readFirstLine();
    const auto ticks = text ? parseProcStat(*text) : std::nullopt;
    if (!ticks)
        return {}; // the previous totals stay the reference
    const CpuShares shares = cpuShares(prevTicks, *ticks);
    prevTicks = ticks;
    return shares;
}

MemoryFigures Sampler::memory()
{
    const auto text = m_meminfo->read();
    // An unreadable file is passed on as empty text, so the caller gets figures in either case.
    return memoryFromMeminfo(text.value_or(QByteArray()), m_setup.physicalMemory());
}

GpuFigures Sampler::gpu()
{
    return m_gpuCards->read(m_setup.clock());
}

NetworkFigures Sampler::network()
{
    NetworkSample s = measureNetwork(m_setup.interfaces->entries(), NetworkBaseline{prevNet, prevNetTime},
                                     m_setup.clock(), [this](const QString &bsd) { return displayName(bsd); });
    // Without a new baseline the old counters and their time both stay. They are replaced
    // together, because the next rates divide the growth of the one by the age of the other.
    if (s.baseline) {
        prevNet = std::move(s.baseline->counters);
        prevNetTime = s.baseline->time;
    }
    return std::move(s.figures);
}

QString Sampler::displayName(const QString &bsd)
{
    auto it = m_interfaceNameCache.constFind(bsd);
    if (it == m_interfaceNameCache.cend())
        it = m_interfaceNameCache.insert(bsd, interfaceDisplayName(m_setup.roots, bsd));
    return *it;
}

const std::optional<QString> &Sampler::chip()
{
    // The outer optional says whether the lookup was made, the inner one what it found. A lookup
    // that found nothing is therefore kept too, and not repeated at the next sample.
    if (!m_chip)
        m_chip = readChip(m_setup.roots);
    return *m_chip;
}

const std::optional<QString> &Sampler::model()
{
    if (!m_model)
        m_model = readModel(m_setup.roots);
    return *m_model;
}

} // namespace kest
