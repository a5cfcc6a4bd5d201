#include "extras_rig.h"

#include "platform/linux/proc_process_table.h"
#include "sources/extras/linux_extras_platform.h"
#include "sources/extras/net_check.h"
#include "support/local_http_server.h"
#include "support/picture_server.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

// The tool readings against this machine's own process table and ping, a network namespace of
// the test's own and a Python HTTP server, all on loopback.

using namespace kest;
using namespace kest::test;

namespace {

// The real process table, narrowed to the test's own children, so that what else the machine
// runs cannot push them out of the eight listed.
class OwnChildren final : public ProcessTable {
public:
    explicit OwnChildren(QList<qint32> pids) : pids_(std::move(pids)) {}
    ProcessSnapshot read() override
    {
        ProcessSnapshot snapshot = table_.read();
        snapshot.processes.removeIf([this](const ProcessReading &p) { return !pids_.contains(p.pid); });
        return snapshot;
    }
    bool terminate(qint32 pid, quint64 startTicks) override { return table_.terminate(pid, startTicks); }

private:
    ProcProcessTable table_;
    QList<qint32> pids_;
};

// The helper's own process table and ping, run for real.
struct LiveRig : ExtrasRig {
    explicit LiveRig(std::shared_ptr<ProcessTable> processes = std::make_shared<ProcProcessTable>())
    {
        ExtrasPlatform p = fakes.platform();
        const ExtrasPlatform linux = linuxExtrasPlatform();
        p.runTool = runToolReporting;
        p.processes = std::move(processes);
        p.firstProcessGap = linux.firstProcessGap;
        p.pingCommand = linux.pingCommand;
        make(p);
    }
};

// A copy of `yes` under a name of its own (the kernel's name of a process is its file's).
struct Spinner {
    explicit Spinner(const QTemporaryDir &dir, const QString &name)
    {
        const QString program = dir.filePath(name);
        QFile::copy(QStringLiteral("/usr/bin/yes"), program);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, {});
        process.waitForStarted();
    }
    ~Spinner()
    {
        ::kill(pid_t(pid()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }
    QProcess process;
};

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

std::optional<ProcessReading> readingOf(const ProcessSnapshot &snapshot, qint32 pid)
{
    for (const ProcessReading &p : snapshot.processes)
        if (p.pid == pid)
            return p;
    return std::nullopt;
}

TEST(LiveTools, TheProcessTableReadsNameSizeAndStartOfABusyProcess)
{
    QTemporaryDir dir;
    Spinner hog(dir, QStringLiteral("big (cpu) hog"));
    ASSERT_GT(hog.pid(), 0);
    spin(std::chrono::milliseconds(300));

    ProcProcessTable table;
    const ProcessSnapshot snapshot = table.read();
    EXPECT_GT(snapshot.processes.size(), 2);
    const std::optional<ProcessReading> found = readingOf(snapshot, hog.pid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "big (cpu) hog");
    EXPECT_NEAR(double(found->residentKiB) / 1024, residentMiB(hog.pid()), 1.0);
    EXPECT_GT(found->cpuTicks, 0u);
    // Its start counts on the clock of the reading: it started a moment ago.
    const double age = snapshot.atSeconds - double(found->startTicks) / snapshot.ticksPerSecond;
    EXPECT_GT(age, 0.2);
    EXPECT_LT(age, 30);
    EXPECT_TRUE(readingOf(snapshot, qint32(::getpid())));
}

// Busy for a while, then stopped: its lifetime average is still high, but it uses nothing now.
TEST(LiveTools, AfterOneSampleAStoppedBusyProcessRanksBelowARunningOne)
{
    QTemporaryDir dir;
    Spinner running(dir, QStringLiteral("running hog"));
    Spinner stopped(dir, QStringLiteral("stopped hog"));
    spin(std::chrono::milliseconds(1500));
    ASSERT_EQ(::kill(pid_t(stopped.pid()), SIGSTOP), 0);

    LiveRig rig(std::make_shared<OwnChildren>(QList<qint32>{running.pid(), stopped.pid()}));
    rig.source->sampleProcesses();
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().processes.size() == 2; }, std::chrono::seconds(10)));
    const QList<ProcInfo> processes = rig.source->extras().processes;
    EXPECT_EQ(processes[0].name, "running hog");
    EXPECT_EQ(processes[1].name, "stopped hog");
    EXPECT_LT(processes[1].cpu, 1);
    EXPECT_GT(processes[0].cpu, processes[1].cpu);
}

// Quit reaches a listed child for real; a start time that no longer matches reaches nothing.
TEST(LiveTools, QuitEndsAListedChildAndNothingOnceItsStartDiffers)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(child.waitForStarted());
    const qint32 pid = qint32(child.processId());
    ProcProcessTable table;
    const std::optional<ProcessReading> reading = readingOf(table.read(), pid);
    ASSERT_TRUE(reading);

    EXPECT_FALSE(table.terminate(pid, reading->startTicks + 1));
    EXPECT_FALSE(child.waitForFinished(300)) << "a process started at another time is not this one";

    LiveRig rig(std::make_shared<OwnChildren>(QList<qint32>{pid}));
    rig.source->sampleProcesses();
    ASSERT_TRUE(waitUntil([&] { return !rig.source->extras().processes.isEmpty(); }, std::chrono::seconds(10)));
    rig.source->handle(msg::Quit{pid});
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Once it is gone, its id and start time reach nothing.
    EXPECT_FALSE(table.terminate(pid, reading->startTicks));
}

TEST(LiveTools, PingOfLoopbackAnswers)
{
    LiveRig rig;
    const QStringList ping = linuxExtrasPlatform().pingCommand;
    const ToolOutput output = runToolReporting(ping.first(), ping.mid(1) << QStringLiteral("127.0.0.1"));
    const std::optional<double> ms = parsePingTime(output.text);
    ASSERT_TRUE(ms) << output.text.toStdString();
    EXPECT_GE(*ms, 0);

    rig.source->runPing();
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().net->pingMs.has_value(); }));
}

// A ping whose name lookup hangs: a stand-in that sleeps, noting its id first.
TEST(LiveTools, APingCheckStillRunningAtItsLimitIsKilledAndFails)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    ExtrasRig rig;
    ExtrasPlatform p = rig.fakes.platform();
    p.runTool = runToolReporting;
    p.pingCommand = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                     QStringLiteral("echo $$ > \"$0\"; echo 'time=1.0 ms'; exec sleep 60"), pidFile};
    p.pingTimeLimit = std::chrono::milliseconds(300);
    rig.make(p);
    QElapsedTimer clock;
    clock.start();
    rig.source->runPing();
    ASSERT_TRUE(waitUntil([&] { return rig.source->fails() == 1; }, std::chrono::seconds(10)));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(rig.source->extras().net->pingMs) << "what it printed before the limit does not count";
    EXPECT_FALSE(rig.source->pingRunning());
    QFile noted(pidFile);
    ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
    const QByteArray pid = noted.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_FALSE(QFile::exists("/proc/" + QString::fromLatin1(pid))) << "the stand-in is killed and reaped";
}

// ping run inside a fresh network namespace: loopback down, or up with echo answers off.
std::pair<std::optional<double>, qint64> pingInNamespace(const QString &setup)
{
    const QString ping = (linuxExtrasPlatform().pingCommand << QStringLiteral("127.0.0.1")).join(u' ');
    QElapsedTimer clock;
    clock.start();
    const ToolOutput output = runToolReporting(QStringLiteral("/usr/bin/unshare"),
                                               {QStringLiteral("-n"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                setup + QStringLiteral(" exec ") + ping});
    return {parsePingTime(output.text), clock.elapsed()};
}

TEST(LiveTools, PingWithoutAnAnswerFailsWithinItsBound)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    if (runToolReporting(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-n"), QStringLiteral("/bin/true")}).pid == 0)
        GTEST_SKIP() << "no unshare";

    const auto [up, upMs] = pingInNamespace(QStringLiteral("ip link set lo up;"));
    if (!up)
        GTEST_SKIP() << "this kernel refuses new network namespaces";

    const auto [down, downMs] = pingInNamespace(QString());
    EXPECT_FALSE(down);
    EXPECT_LT(downMs, 1900) << "an unreachable network fails at once, without the 2 s wait";

    // Only the namespace's own setting changes; the machine's stays as it is.
    const auto [silent, silentMs] =
        pingInNamespace(QStringLiteral("ip link set lo up; sysctl -qw net.ipv4.icmp_echo_ignore_all=1;"));
    EXPECT_FALSE(silent);
    EXPECT_GE(silentMs, 1900);
    EXPECT_LT(silentMs, 6000) << "bounded by -W 2";
}

// The echo service answering with a status and a body of its choice (echo_server.py).
struct EchoService {
    LocalServer server{{QStringLiteral(KEST_TEST_DATA "/echo_server.py")}};
    QUrl answer(int status, const QByteArray &body) const
    {
        return server.url(QString::number(status) + u'/' + QString::fromLatin1(body.toPercentEncoding()));
    }
};

// Fetches the public address once and waits for the answer.
std::optional<QString> fetchedAddress(ExtrasSource &source)
{
    source.fetchPublicIP();
    auto *network = source.findChild<QNetworkAccessManager *>();
    if (!network)
        return QStringLiteral("no request");
    QSignalSpy replies(network, &QNetworkAccessManager::finished);
    if (!waitUntil([&] { return replies.size() == 1; }, std::chrono::seconds(10)))
        return QStringLiteral("no answer");
    return source.extras().net->ip;
}

TEST(LiveTools, PublicAddressOnlyFromATwoHundredAnswerHoldingAnAddress)
{
    EchoService echo;
    ASSERT_NE(echo.server.port(), 0);
    struct Row {
        int status;
        QByteArray body;
        QString ip;
    };
    const QString before = QStringLiteral("198.51.100.1");
    const Row rows[] = {
        {200, " 203.0.113.7\n", "203.0.113.7"},
        {200, "2001:db8::7", "2001:db8::7"},
        {404, "Not Found", before},
        {404, "203.0.113.7", before},
        {503, "203.0.113.7", before},
        {200, "Not Found", before},
        {200, QByteArray(64, 'a'), before},
        {200, "\xff\xfe", before},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.status << " " << row.body.toStdString());
        FakeExtrasPlatform fakes;
        ExtrasPlatform p = fakes.platform();
        p.publicAddressURL = echo.answer(row.status, row.body);
        ExtrasSource source(p);
        source.applyPublicIP(before);
        EXPECT_EQ(fetchedAddress(source), row.ip);
    }
}

// An echo service that takes the request and never answers is given up after the fetch's own
// limit: the address stays, and the request does not wait on for ever beside the next ones.
TEST(LiveTools, PublicAddressFetchGivesUpOnAnEchoThatNeverAnswers)
{
    PictureServer silent;
    ASSERT_TRUE(silent.start(PictureServer::Scheme::http));
    silent.hold(QStringLiteral("/ip"));
    FakeExtrasPlatform fakes;
    ExtrasPlatform p = fakes.platform();
    p.publicAddressURL = silent.address(QStringLiteral("/ip"));
    p.publicAddressTimeLimit = std::chrono::milliseconds(300);
    ExtrasSource source(p);
    source.applyPublicIP(QStringLiteral("198.51.100.1"));
    EXPECT_EQ(fetchedAddress(source), QStringLiteral("198.51.100.1"));
    EXPECT_EQ(silent.requestedPaths(), QStringList{QStringLiteral("/ip")}) << "the request was taken";
}

// Asked when an outage ends and by its own 600 s timer (while "net" is wanted and a tablet
// is connected); not after a single failure, nor while nobody wants it.
TEST(LiveTools, PublicAddressIsAskedWhenAnOutageEndsAndOnItsTimer)
{
    EchoService echo;
    ASSERT_NE(echo.server.port(), 0);
    ExtrasRig rig;
    ExtrasPlatform p = rig.fakes.platform();
    p.publicAddressURL = echo.answer(200, "203.0.113.7");
    rig.make(p);
    const auto asked = [&rig] { return rig.source->findChild<QNetworkAccessManager *>() != nullptr; };
    const auto answered = [&rig] {
        return waitUntil([&] { return rig.source->extras().net->ip == "203.0.113.7"; }, std::chrono::seconds(10));
    };

    rig.source->applyPing(std::nullopt);
    rig.source->applyPing(2.0);
    rig.source->publicIPTick();
    spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(asked()) << "one failure is no outage; the tick wants \"net\"";

    rig.source->applyPing(std::nullopt);
    rig.source->applyPing(std::nullopt);
    rig.source->applyPing(2.0);
    EXPECT_TRUE(asked());
    ASSERT_TRUE(answered());

    // Its timer, the fourth, runs the public address tick.
    rig.make(p);
    rig.source->wanted = {"net"};
    QTimer *timer = rig.source->timers().at(3);
    EXPECT_EQ(timer->interval(), 600'000);
    timer->start(1);
    ASSERT_TRUE(answered());
    timer->stop();
}

} // namespace
