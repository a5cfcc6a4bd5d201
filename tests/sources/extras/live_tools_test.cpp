#include "extras_rig.h"

#include "sources/extras/linux_extras_platform.h"
#include "sources/extras/net_check.h"
#include "support/local_http_server.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// The tool readings against this machine's own ps and ping, a network namespace of the test's
// own and Python's HTTP server, all on loopback.

using namespace kest;
using namespace kest::test;

namespace {

// The helper's own command lines, run for real.
struct LiveRig : ExtrasRig {
    LiveRig()
    {
        const ExtrasPlatform linux = linuxExtrasPlatform();
        fakes.tools.reset();
        commands = linux;
        make();
    }
    void make()
    {
        ExtrasPlatform p = fakes.platform();
        p.runTool = runToolReporting;
        p.processCommand = commands.processCommand;
        p.pingCommand = commands.pingCommand;
        source = std::make_unique<ExtrasSource>(p);
        source->send = [this](const Message &m) { sent.append(m); };
        source->active = [this] { return linked; };
    }
    ExtrasPlatform commands;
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

TEST(LiveTools, ABusyProcessNamedWithSpacesIsListedAndTheListerIsNot)
{
    QTemporaryDir dir;
    const QString hog = dir.filePath(QStringLiteral("big cpu hog"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/yes"), hog));
    QProcess busy;
    busy.setStandardOutputFile(QProcess::nullDevice());
    busy.start(hog, {});
    ASSERT_TRUE(busy.waitForStarted());
    // Its share is an average over its life: let it be busy for a moment first.
    spin(std::chrono::milliseconds(1500));

    LiveRig rig;
    rig.source->sampleProcesses();
    ASSERT_TRUE(waitUntil([&] { return !rig.source->extras().processes.isEmpty(); }, std::chrono::seconds(10)));
    const QList<ProcInfo> processes = rig.source->extras().processes;
    EXPECT_LE(processes.size(), 8);
    const auto found = std::find_if(processes.cbegin(), processes.cend(),
                                    [&](const ProcInfo &p) { return p.pid == busy.processId(); });
    ASSERT_NE(found, processes.cend());
    EXPECT_EQ(found->name, "big cpu hog");
    EXPECT_GT(found->cpu, 10);
    EXPECT_NEAR(found->memMB, residentMiB(busy.processId()), 1.0);
    // Normally first; on a crowded machine another busy process may rank above it.
    EXPECT_LE(found - processes.cbegin(), 3);
    for (const ProcInfo &p : processes)
        EXPECT_NE(p.name, "ps") << "the listing's own process";

    busy.kill();
    busy.waitForFinished();
}

TEST(LiveTools, PingOfLoopbackAnswers)
{
    LiveRig rig;
    const ToolOutput output = runToolReporting(rig.commands.pingCommand.first(),
                                               rig.commands.pingCommand.mid(1) << QStringLiteral("127.0.0.1"));
    const std::optional<double> ms = parsePingTime(output.text);
    ASSERT_TRUE(ms) << output.text.toStdString();
    EXPECT_GE(*ms, 0);

    rig.source->runPing();
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().net->pingMs.has_value(); }));
}

// ping run inside a fresh network namespace: loopback down, or up with echo answers off.
std::pair<std::optional<double>, qint64> pingInNamespace(const LiveRig &rig, const QString &setup)
{
    const QString ping = (QStringList(rig.commands.pingCommand) << QStringLiteral("127.0.0.1")).join(u' ');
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
    LiveRig rig;
    if (runToolReporting(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-n"), QStringLiteral("/bin/true")}).pid == 0)
        GTEST_SKIP() << "no unshare";

    const auto [up, upMs] = pingInNamespace(rig, QStringLiteral("ip link set lo up;"));
    if (!up)
        GTEST_SKIP() << "this kernel refuses new network namespaces";

    const auto [down, downMs] = pingInNamespace(rig, QString());
    EXPECT_FALSE(down);
    EXPECT_LT(downMs, 1900) << "an unreachable network fails at once, without the 2 s wait";

    // Only the namespace's own setting changes; the machine's stays as it is.
    const auto [silent, silentMs] =
        pingInNamespace(rig, QStringLiteral("ip link set lo up; sysctl -qw net.ipv4.icmp_echo_ignore_all=1;"));
    EXPECT_FALSE(silent);
    EXPECT_GE(silentMs, 1900);
    EXPECT_LT(silentMs, 6000) << "bounded by -W 2";
}

TEST(LiveTools, PublicAddressFromALocalEchoService)
{
    QTemporaryDir root;
    auto serve = [&](const QString &name, const QByteArray &body) {
        QFile file(root.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(body);
    };
    serve(QStringLiteral("good"), " 203.0.113.7\n");
    serve(QStringLiteral("long"), QByteArray(64, 'a'));
    serve(QStringLiteral("binary"), "\xff\xfe");
    LocalServer server({QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                        root.path()});
    ASSERT_NE(server.port(), 0);

    struct Row {
        QString path;
        std::optional<QString> ip;
    };
    const Row rows[] = {{"good", "203.0.113.7"}, {"long", "203.0.113.7"}, {"binary", "203.0.113.7"},
                        {"missing", "203.0.113.7"}};
    LiveRig rig;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        ExtrasPlatform p = rig.fakes.platform();
        p.publicAddressURL = server.url(row.path);
        ExtrasSource source(p);
        if (row.path != "good")
            source.applyPublicIP(QStringLiteral("203.0.113.7"));
        source.fetchPublicIP();
        auto *network = source.findChild<QNetworkAccessManager *>();
        ASSERT_TRUE(network);
        QSignalSpy replies(network, &QNetworkAccessManager::finished);
        ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }, std::chrono::seconds(10)));
        EXPECT_EQ(source.extras().net->ip, row.ip);
    }
}

} // namespace
