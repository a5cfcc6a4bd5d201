#include "platform/linux/desktop_entry_launcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {
namespace {

// An applications folder with a Chrome entry whose program records its arguments: each run
// writes one file holding the argument count and then every argument ended by a zero byte.
struct Fixture {
    QTemporaryDir root;
    QString apps = root.filePath("applications");
    QString runs = root.filePath("runs");

    Fixture()
    {
        QDir().mkpath(apps);
        QDir().mkpath(runs);
        const QString recorder = root.filePath("record.sh");
        writeFile(recorder, "#!/bin/sh\n"
                            "out=\"" + runs.toUtf8() + "/$$\"\n"
                            "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\n");
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeEntry("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=" + recorder.toUtf8()
                   + " --new-window %U\n");
    }

    void writeEntry(const QByteArray &text) { writeFile(apps + "/google-chrome.desktop", text); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The argument lists of the finished runs, waiting up to 10 s for `count` of them.
    QList<QList<QByteArray>> recorded(int count) const
    {
        QDeadlineTimer deadline(10000);
        QStringList done;
        do {
            done = QDir(runs).entryList({"[0-9]*"}, QDir::Files);
            done.removeIf([](const QString &n) { return n.endsWith(".part"); });
            if (done.size() >= count)
                break;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        QList<QList<QByteArray>> out;
        for (const QString &name : done) {
            QFile f(runs + '/' + name);
            f.open(QIODevice::ReadOnly);
            const QByteArray countLine = f.readLine().trimmed();
            QList<QByteArray> args = f.readAll().split('\0');
            args.removeLast(); // after the last terminator
            EXPECT_EQ(countLine.toInt(), args.size());
            out.append(args);
        }
        return out;
    }
};

TEST(DesktopEntryLauncher, LaunchesTheEntryWithTheAddressAsOneArgument)
{
    Fixture f;
    DesktopEntryLauncher launcher({f.root.filePath("empty"), f.apps});
    ASSERT_TRUE(launcher.isInstalled("com.google.Chrome"));
    const QString address = "https://example.com/a%20b?q=%24(id)&x=`id`;y='1' \"2\" $HOME\\n";
    ASSERT_TRUE(launcher.launch("com.google.Chrome", address));

    const auto runs = f.recorded(1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first(), (QList<QByteArray>{"--new-window", address.toUtf8()}));
}

TEST(DesktopEntryLauncher, OnlyKnownIdentifiersWithAUsableEntryCount)
{
    Fixture f;
    DesktopEntryLauncher launcher({f.apps});
    EXPECT_FALSE(launcher.isInstalled("com.apple.Safari"));
    EXPECT_FALSE(launcher.launch("com.apple.Safari", "https://a.example/"));
    EXPECT_FALSE(launcher.isInstalled("google-chrome"));

    f.writeEntry("[Desktop Entry]\nType=Application\nName=Chrome\nHidden=true\nExec=/bin/true %U\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    f.writeEntry("[Desktop Entry]\nType=Application\nName=Chrome\nExec=/nonexistent/kest-chrome %U\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    f.writeEntry("[Desktop Entry]\nType=Link\nName=Chrome\nURL=https://a.example/\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    EXPECT_FALSE(launcher.launch("com.google.Chrome", "https://a.example/"));

    DesktopEntryLauncher nowhere({f.root.filePath("missing")});
    EXPECT_FALSE(nowhere.isInstalled("com.google.Chrome"));
    EXPECT_FALSE(nowhere.launch("com.google.Chrome", "https://a.example/"));
    EXPECT_TRUE(f.recorded(0).isEmpty());
}

TEST(DesktopEntryLauncher, TheFirstFolderHoldingTheEntryDecides)
{
    Fixture f;
    const QString user = f.root.filePath("user");
    QDir().mkpath(user);
    Fixture::writeFile(user + "/google-chrome.desktop", "[Desktop Entry]\nType=Application\nName=C\nHidden=true\n");
    EXPECT_FALSE(DesktopEntryLauncher({user, f.apps}).isInstalled("com.google.Chrome"));
    EXPECT_TRUE(DesktopEntryLauncher({f.apps, user}).isInstalled("com.google.Chrome"));
}

} // namespace
} // namespace kest
