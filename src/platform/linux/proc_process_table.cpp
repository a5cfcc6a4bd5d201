#include "platform/linux/proc_process_table.h"

#include <QtNumeric>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kest {

namespace {

// Fields counted from 1 as the kernel documents them; the name is field 2.
constexpr int userTimeField = 14;
constexpr int systemTimeField = 15;
constexpr int startField = 22;
constexpr int residentField = 24;

// A stat line is a few hundred bytes; 52 numbers of at most 20 digits each fit well below this.
constexpr qsizetype statLineLimit = 4096;

template<class Number>
std::optional<Number> statNumber(QByteArrayView text)
{
    Number value{};
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.isEmpty())
        return std::nullopt;
    return value;
}

// The stat line of one process into `line` (its whole capacity), empty once it has gone.
QByteArrayView readStatLine(qint32 pid, char (&line)[statLineLimit])
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    const ssize_t size = ::read(file, line, sizeof line);
    ::close(file);
    return size > 0 ? QByteArrayView(line, size) : QByteArrayView();
}

std::optional<quint64> startOf(qint32 pid)
{
    char line[statLineLimit];
    const std::optional<ProcessReading> reading = parseProcStat(readStatLine(pid, line), 0);
    if (!reading || reading->pid != pid)
        return std::nullopt;
    return reading->startTicks;
}

// Through the system calls themselves: this C library's header declares them without C linkage.
int openProcessHandle(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool signalThroughHandle(int handle, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
}

double bootClockSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

std::optional<ProcessReading> parseProcStat(QByteArrayView line, qint64 pageKiB)
{
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 1 || close < open)
        return std::nullopt;
    const std::optional<qint32> pid = statNumber<qint32>(line.first(open - 1));
    if (!pid)
        return std::nullopt;
    // Fields 3 to 24, one space apart.
    std::array<QByteArrayView, residentField + 1> fields;
    int n = 3;
    for (qsizetype at = close + 2; at < line.size() && n <= residentField; ++n) {
        qsizetype end = line.indexOf(' ', at);
        if (end < 0)
            end = line.size();
        fields[n] = line.sliced(at, end - at).trimmed();
        at = end + 1;
    }
    if (n <= residentField)
        return std::nullopt;
    const auto field = [&fields](int number) { return fields[number]; };
    const std::optional<quint64> user = statNumber<quint64>(field(userTimeField));
    const std::optional<quint64> system = statNumber<quint64>(field(systemTimeField));
    const std::optional<quint64> start = statNumber<quint64>(field(startField));
    const std::optional<qint64> pages = statNumber<qint64>(field(residentField));
    qint64 residentKiB = 0;
    if (!user || !system || !start || !pages || qMulOverflow(*pages, pageKiB, &residentKiB))
        return std::nullopt;
    ProcessReading reading;
    reading.pid = *pid;
    // Names are bytes; one that is not UTF-8 is shown with replacement characters.
    reading.name = QString::fromUtf8(line.sliced(open + 1, close - open - 1));
    reading.cpuTicks = *user + *system;
    reading.startTicks = *start;
    reading.residentKiB = residentKiB;
    return reading;
}

ProcProcessTable::ProcProcessTable()
    : pageKiB_(sysconf(_SC_PAGESIZE) / 1024), ticksPerSecond_(double(sysconf(_SC_CLK_TCK)))
{
}

ProcessSnapshot ProcProcessTable::read()
{
    ProcessSnapshot snapshot;
    snapshot.ticksPerSecond = ticksPerSecond_;
    snapshot.atSeconds = bootClockSeconds();
    DIR *folder = ::opendir("/proc");
    if (!folder)
        return snapshot;
    char line[statLineLimit];
    while (const dirent *entry = ::readdir(folder)) {
        const std::optional<qint32> pid = statNumber<qint32>(QByteArrayView(entry->d_name));
        if (!pid)
            continue;
        // A process that ends between the listing and its read is simply not there.
        std::optional<ProcessReading> reading = parseProcStat(readStatLine(*pid, line), pageKiB_);
        if (reading && reading->pid == *pid)
            snapshot.processes.append(std::move(*reading));
    }
    ::closedir(folder);
    return snapshot;
}

bool ProcProcessTable::terminate(qint32 pid, quint64 startTicks)
{
    // 0 and -1 would reach a whole process group or every process; 1 is the system's first.
    if (pid <= 1)
        return false;
    // The handle holds the process it was opened on: should that one end and its id pass to
    // another before the signal, the signal fails instead of reaching the newcomer.
    const int handle = openProcessHandle(pid_t(pid));
    if (handle < 0 && errno != ENOSYS)
        return false;
    bool sent = false;
    if (startOf(pid) == startTicks)
        sent = handle >= 0 ? signalThroughHandle(handle, SIGTERM) : ::kill(pid_t(pid), SIGTERM) == 0;
    if (handle >= 0)
        ::close(handle);
    return sent;
}

} // namespace kest
