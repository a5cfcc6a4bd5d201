#include "app/helper_process.h"
#include "build_settings.h"
#include "support/loopback_avahi.h"
#include "support/proc_stat.h"
#include "support/psk_tablet.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

// The built helper, linked to a tablet stand-in on the loopback interface and busy with a
// thumbnailer that takes its time, is ended by SIGTERM as at logout.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Every process below `root` now, by the parent each names in /proc.
QList<qint64> descendantsOf(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QList<QByteArray> fields = number ? procStatFields(pid) : QList<QByteArray>();
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
    }
    QList<qint64> found{root};
    for (qsizetype i = 0; i < found.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == found[i])
                found.append(it.key());
    found.removeFirst();
    return found;
}

TEST(AvahiHelperQuit, SigtermEndsALinkedBusyHelperPromptlyAndLeavesNothingBehind)
{
    LoopbackAvahi avahi;
    ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
    const QByteArray code = "QVTS2345";
    PskTablet tablet(opensslKeyHex(code, QByteArray(build::pairingSalt)));
    ASSERT_TRUE(tablet.listening());
    Advertisement ad(QStringLiteral("kest-quit-%1").arg(::getpid()), QStringLiteral("_morvanel._tcp"), tablet.port());
    ASSERT_TRUE(ad.established());

    Helpers helpers(/*systemBus=*/true);
    QTemporaryDir work;
    const QDir folder(work.path());
    // A thumbnailer for text files that records its pid and the pid of a child of its own,
    // then waits for that child far longer than the helper may take to quit.
    const QString pids = folder.filePath(QStringLiteral("pids"));
    const QString script = folder.filePath(QStringLiteral("slow-thumbnailer.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("echo $$ >> '%1'\nsleep 60 &\necho $! >> '%1'\nwait\n").arg(pids).toUtf8());
    }
    ASSERT_TRUE(QDir().mkpath(helpers.dataHome() + QStringLiteral("/thumbnailers")));
    {
        QFile entry(helpers.dataHome() + QStringLiteral("/thumbnailers/slow.thumbnailer"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Thumbnailer Entry]\nExec=/bin/sh \"%1\" %i %o\nMimeType=text/plain;\n").arg(script).toUtf8());
    }
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("words");
    }
    // The helper's temporary files go to a folder of the test's own.
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("tmp")));
    helpers.setEnvironment(QStringLiteral("TMPDIR"), temporary);

    helpers.writePreferences("[General]\npairingCode=" + code + "\n");
    QProcess &helper = helpers.start();
    ASSERT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("musicApp")) >= 1; }, 60s))
        << helpers.runningStacks();

    // Busy: the processes are listed every few seconds, and a thumbnail is being made.
    tablet.send(R"({"v":1,"msg":{"want":{"_0":["processes"]}}})");
    tablet.send(QStringLiteral(R"({"v":1,"msg":{"thumbnails":{"_0":["%1"]}}})").arg(notes).toUtf8());
    auto recorded = [&] {
        QFile file(pids);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    ASSERT_TRUE(waitUntil([&] { return recorded().size() >= 3; }, 30s)) << "the thumbnailer and its child started";
    ASSERT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("extras")) >= 2; }, 30s));
    const QList<qint64> started = descendantsOf(helper.processId());
    for (const QByteArray &pid : recorded())
        if (!pid.isEmpty())
            EXPECT_TRUE(started.contains(pid.toLongLong())) << pid.toStdString();
    EXPECT_FALSE(QDir(temporary).isEmpty()) << "the thumbnailer's folder";

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(Helpers::finishes(helper, 10s));
    const qint64 exitMs = clock.elapsed();
    RecordProperty("exitAfterSigtermMs", int(exitMs));
    EXPECT_LT(exitMs, 2000);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);

    // Children that outlive their parent are reparented and reaped, not at once.
    for (const qint64 pid : started)
        EXPECT_TRUE(waitUntil([&] { return processEnded(pid); }, 2s)) << "process " << pid << " outlived the helper";
    EXPECT_TRUE(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        << QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return tablet.ended() >= 1; }, 5s)) << "the link was closed";
}

} // namespace
} // namespace kest
