#include "app/helper_process.h"
#include "build_settings.h"
#include "support/loopback_avahi.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

// The built helper and tools/fake-tablet.sh as the tablet: the Downloads folder and the
// recently used files of the helper's home reach a tablet that wants them, and a file that
// lands in Downloads follows within a few seconds.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

// This folder has no data of its own: the path is cleaned, not resolved.
const QString recentFixtureWriter = QDir::cleanPath(QStringLiteral(KEST_TEST_DATA "/../../sources/data/write_recent.py"));

// The lines the script printed so far, each one message the helper sent.
struct ScriptTablet {
    QProcess script;
    QByteArray shown;

    QList<QByteArray> lines()
    {
        shown += script.readAllStandardOutput();
        return shown.split('\n');
    }
    // The number of complete lines: the next message is the line of this index.
    qsizetype count()
    {
        lines();
        return shown.count('\n');
    }
    // The kind of every message from a line on, for a failure's message.
    QStringList kinds(qsizetype from)
    {
        QStringList names;
        const QList<QByteArray> all = lines();
        const QByteArray mark = R"("msg":{")";
        for (qsizetype i = from; i < all.size(); ++i) {
            const qsizetype start = all[i].indexOf(mark);
            if (start >= 0)
                names.append(QString::fromUtf8(all[i].mid(start + mark.size())).section(u'"', 0, 0));
        }
        return names;
    }
    bool anyLine(qsizetype from, const QByteArray &kind, const QByteArray &content = {})
    {
        const QList<QByteArray> all = lines();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].contains("{\"" + kind + "\":") && all[i].contains(content))
                return true;
        return false;
    }
};

void writeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
}

TEST(AvahiHelperDownloads, WantedDownloadsAndRecentFilesReachTheTablet)
{
    LoopbackAvahi avahi;
    ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
    Helpers helpers(/*systemBus=*/true);
    const QDir home(helpers.homeFolder());

    // The Downloads folder as the desktop sets it, one file in it, one file recently used.
    QProcess dirs;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), helpers.configHome());
    dirs.setProcessEnvironment(environment);
    dirs.start(QStringLiteral("xdg-user-dirs-update"), {"--set", "DOWNLOAD", home.filePath("Dl")});
    ASSERT_TRUE(dirs.waitForFinished());
    ASSERT_EQ(dirs.exitCode(), 0);
    ASSERT_TRUE(home.mkpath("Dl"));
    writeFile(home.filePath("Dl/first.pdf"));
    writeFile(home.filePath("notes.txt"));
    ASSERT_EQ(QProcess::execute("/usr/bin/python3", {recentFixtureWriter, helpers.dataHome() + "/recently-used.xbel",
                                                     home.filePath("notes.txt") + "=60"}),
              0);

    const QByteArray code = "DWRC2345";
    helpers.writePreferences("[General]\npairingCode=" + code + "\n");
    ScriptTablet tablet;
    tablet.script.start(QStringLiteral("bash"),
                        {QStringLiteral(KEST_TOOLS_DIR "/fake-tablet.sh"), QStringLiteral("-n"),
                         QStringLiteral("kest-downloads-%1").arg(::getpid()), QStringLiteral("-s"),
                         QString::fromLatin1(build::pairingSalt), QString::fromLatin1(code)});
    ASSERT_TRUE(tablet.script.waitForStarted());
    helpers.start();

    // Link ready: both lists go out, empty as nothing is wanted yet.
    ASSERT_TRUE(waitUntil([&] { return tablet.anyLine(0, "musicApp"); }, 60s))
        << tablet.shown.toStdString() << tablet.script.readAllStandardError().toStdString()
        << helpers.runningStacks();
    EXPECT_TRUE(tablet.anyLine(0, "recentFiles", R"("_0":[])"));
    EXPECT_TRUE(tablet.anyLine(0, "downloads", R"("_0":[])"));

    const qsizetype before = tablet.count();
    tablet.script.write(R"({"v":1,"msg":{"want":{"_0":["downloads","recent"]}}})" "\n");
    EXPECT_TRUE(waitUntil([&] { return tablet.anyLine(before, "recentFiles", "notes.txt"); }, 15s))
        << tablet.kinds(before).join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return tablet.anyLine(before, "downloads", "first.pdf"); }, 15s));

    const qsizetype listed = tablet.count();
    QElapsedTimer clock;
    clock.start();
    writeFile(home.filePath("Dl/new.zip"));
    EXPECT_TRUE(waitUntil([&] { return tablet.anyLine(listed, "downloads", "new.zip"); }, 15s));
    RecordProperty("newDownloadAfterMs", int(clock.elapsed()));

    tablet.script.terminate();
    tablet.script.waitForFinished(10000);
}

} // namespace
} // namespace kest
