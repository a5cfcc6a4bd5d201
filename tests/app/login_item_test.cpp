/*
 * Checks how a program registers itself in a desktop autostart folder without overriding what the
 * user did there. The prefix rule, the Exec quoting and the reading of off switches are tried as
 * plain functions. The other tests call registerLoginItem, mostly through Launches, whose single
 * folder and preferences carry the outcome of one launch into the next, so the order of launches
 * matters. The last test hands a written entry to desktop-file-validate and gio, and is skipped
 * without them.
 */
#include "app/login_item.h"
#include "fakes/fake_preferences.h"
#include "support/wait.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

TEST(LoginItem, OnlyAProgramBelowTheInstallPrefixRegisters)
{
    // The closing slash is part of the rule: it keeps the sibling /opt/kestovar-old out, and a
    // prefix given without it, as in the last check, is refused even for a program below it.
    const QString prefix = QStringLiteral("/opt/kestovar/");
    EXPECT_TRUE(shouldRegister(QStringLiteral("/opt/kestovar/bin/kestovar-helper"), prefix));
    EXPECT_TRUE(shouldRegister(QStringLiteral("/opt/kestovar/lib/deep/er/helper"), prefix));
    EXPECT_FALSE(shouldRegister(QStringLiteral("/opt/kestovar-old/bin/kestovar-helper"), prefix));
    EXPECT_FALSE(shouldRegister(QStringLiteral("/home/me/Downloads/kestovar-helper"), prefix));
    EXPECT_FALSE(shouldRegister(QStringLiteral("/opt/kestovar/bin/helper"), QStringLiteral("/opt/kestovar")));
}

TEST(LoginItem, ExecArgumentEscapesWhatTheLauncherWouldInterpret)
{
    struct Case {
        const char *path;
        const char *quoted;
    };
    // The last path shows two layers of escaping. Inside the quotes $, a double quote, a backtick
    // and a backslash each take a backslash, and the entry's string value doubles every backslash
    // again: $ ends up behind two, and one backslash becomes four. A percent sign would begin a
    // field code, so it is doubled.
    const Case cases[] = {
        {"/usr/bin/kestovar-helper", R"("/usr/bin/kestovar-helper")"},
        {"/opt/kes tovar/bin/helper", R"("/opt/kes tovar/bin/helper")"},
        {"/opt/$HOME/a\"b`c\\d/100%", R"("/opt/\\$HOME/a\\"b\\`c\\\\d/100%%")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quotedExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.quoted)) << c.path;
    // A line break would end the Exec line early, so such a path yields no argument at all.
    EXPECT_EQ(quotedExecArgument(QStringLiteral("/opt/a\nb")), std::nullopt);
}

// One autostart folder and the helper's preferences, launched from a program path.
struct Launches {
    QTemporaryDir config;
    FakePreferences preferences;
    // Built from config, as entry is from folder, so these members must stay declared in this
    // order.
    QString folder = config.filePath(QStringLiteral("autostart"));
    QString entry = folder + QLatin1String("/com.tarnex.morvanel.helper.desktop");

    void launch(const QString &program = QStringLiteral("/usr/local/bin/kestovar-helper"))
    {
        registerLoginItem(program, QStringLiteral("/usr/local/"), folder, preferences);
    }
    QByteArray read() const
    {
        QFile file(entry);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QByteArray &text) const
    {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Sets the entry's modification time back, so that a rewrite shows.
    QDateTime ageEntry() const
    {
        QFile file(entry);
        const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        // ReadWrite keeps the content, which WriteOnly alone would truncate; setting the time
        // needs an open file.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        return old;
    }
    QDateTime modified() const { return QFileInfo(entry).lastModified(); }
};

TEST(LoginItem, TheFirstLaunchOfAnInstalledProgramWritesTheEntry)
{
    Launches launches;
    // A program outside /usr/local/ must leave the flag unset too: with it set, the next launch
    // would take the missing entry for one the user deleted and write nothing.
    launches.launch(QStringLiteral("/build/tree/kestovar-helper"));
    EXPECT_FALSE(QFile::exists(launches.entry));
    EXPECT_FALSE(launches.preferences.contains(QStringLiteral("loginItemWritten")));

    launches.launch();
    EXPECT_TRUE(launches.read().contains("\nExec=\"/usr/local/bin/kestovar-helper\"\n"));
    EXPECT_EQ(launches.preferences.boolean(QStringLiteral("loginItemWritten")), true);
}

// Desktops turn autostart off by deleting the user's entry or by marking it hidden; a later
// launch leaves both, and rewrites an entry that is on only when the program moved.
TEST(LoginItem, LaterLaunchesKeepTheUsersChoice)
{
    Launches launches;
    launches.launch();
    const QDateTime aged = launches.ageEntry();
    launches.launch();
    EXPECT_EQ(launches.modified(), aged) << "an entry as it should be is not written again";

    launches.launch(QStringLiteral("/usr/local/lib/kestovar/kestovar-helper"));
    EXPECT_TRUE(launches.read().contains("\nExec=\"/usr/local/lib/kestovar/kestovar-helper\"\n"))
        << "a moved program is followed";

    const QByteArray on = launches.read();
    for (const QByteArray &off : {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n"),
                                  QByteArray("X-MATE-Autostart-enabled=false\n")}) {
        // Each round starts again from the entry that is on. Its GNOME line is taken out so that
        // the appended one does not contradict an earlier value of the same key.
        QByteArray text = on;
        text.replace("X-GNOME-Autostart-enabled=true\n", "") += off;
        launches.write(text);
        // Yet another program path, so that an entry mistaken for one that is on would get a new
        // Exec line and differ from the text.
        launches.launch(QStringLiteral("/usr/local/bin/moved-again"));
        EXPECT_EQ(launches.read(), text) << off.constData();
    }

    // From here only the preferences remember the earlier write, which tells a deleted entry from
    // one never written.
    ASSERT_TRUE(QFile::remove(launches.entry));
    launches.launch();
    EXPECT_FALSE(QFile::exists(launches.entry)) << "a deleted entry stays deleted";
}

// An entry found at the first launch (from an earlier version, or turned off already) counts
// as written: its removal afterwards is the user's.
TEST(LoginItem, AnEntryFoundAtTheFirstLaunchIsKeptWhenTurnedOff)
{
    Launches launches;
    ASSERT_TRUE(QDir().mkpath(launches.folder));
    // The outdated Exec path would be replaced if this entry counted as on, so the unchanged text
    // also shows that spaces around the equals sign are accepted.
    launches.write("[Desktop Entry]\nType=Application\nExec=/old/helper\nHidden = true\n");
    launches.launch();
    EXPECT_EQ(launches.read(), "[Desktop Entry]\nType=Application\nExec=/old/helper\nHidden = true\n");
    EXPECT_EQ(launches.preferences.boolean(QStringLiteral("loginItemWritten")), true);
}

TEST(LoginItem, WhatTurnsAnEntryOff)
{
    struct Case {
        const char *text;
        bool disabled;
    };
    // One switch that is off suffices, even beside another that is on. Only unlocalised keys in
    // the [Desktop Entry] group count, and the autostart key needs a name in the middle:
    // X-MATE-Autostart-enabled counts, X--Autostart-enabled and X-Autostart-enabled do not.
    const Case cases[] = {
        {"[Desktop Entry]\nHidden=true\n", true},
        {"[Desktop Entry]\n  Hidden = true \n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nX-MATE-Autostart-enabled=false\n", true},
        {"[Desktop Entry]\nX-Cinnamon-Autostart-enabled = false\n", true},
        {"[Desktop Entry]\nX-MATE-Autostart-enabled=true\n", false},
        {"[Desktop Entry]\nX--Autostart-enabled=false\nX-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-MATE-Autostart-enabled[de]=false\nX-MATE-Autostart-delay=false\n", false},
        {"[Desktop Entry]\nExec=a\n[Desktop Action x]\nX-MATE-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", false},
        {"[Desktop Entry]\n# Hidden=true\nNoDisplay=true\n", false},
        {"[Desktop Entry]\nExec=a\n[Desktop Action x]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden[de]=true\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(autostartDisabled(QByteArray(c.text)), c.disabled) << c.text;
}

// The entry, for a path with spaces and shell characters, passes the reference validator
// and GLib's launcher runs exactly that program, which creates nothing else.
TEST(LoginItem, ValidatorAcceptsAndLauncherRunsAStrangePathOnce)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (validator.isEmpty() || gio.isEmpty())
        GTEST_SKIP() << "desktop-file-validate or gio is not installed";

    QTemporaryDir root;
    // GLib looks for the program before it expands "%%", so its launcher cannot start a path
    // holding "%"; the quoting of "%" is checked above and by the validator only.
    const QString folder = root.filePath(QStringLiteral("kes tovar/$HOME/$(touch pwned)/`touch pwned2`/a\"b\\c"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QLatin1String("/helper");
    const QString record = root.filePath(QStringLiteral("ran"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // $0 is the path the script was started by. Appending makes a second run add a line of its
    // own, which the comparison with a single line below would show.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" >> '%1'\n").arg(record).toUtf8());
    // Linux refuses to execute a file that is still open for writing, and closing also flushes the
    // text.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString autostart = root.filePath(QStringLiteral("autostart"));
    FakePreferences preferences;
    registerLoginItem(program, root.path() + QLatin1Char('/'), autostart, preferences);
    const QString entry = autostart + QLatin1String("/com.tarnex.morvanel.helper.desktop");
    ASSERT_TRUE(QFile::exists(entry));

    QProcess validate;
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    QProcess launch;
    // The touch commands in the path name relative files, so a shell that expanded them would
    // leave pwned or pwned2 in this folder, where the last two checks look.
    launch.setWorkingDirectory(root.path());
    launch.start(gio, {QStringLiteral("launch"), entry});
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The shell makes the file for ">>" before printf writes to it: wait for a whole line.
    auto recorded = [&] {
        // Reads as empty while the file does not exist, so polling can begin before the launched
        // program has run.
        QFile ran(record);
        return ran.open(QIODevice::ReadOnly) ? ran.readAll() : QByteArray();
    };
    ASSERT_TRUE(waitUntil([&] { return recorded().endsWith('\n'); }, 30s))
        << "the launched program wrote no whole line to " << record.toStdString() << " within 30 s; it holds ["
        << recorded().toStdString() << "]";
    EXPECT_EQ(QString::fromUtf8(recorded()), program + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned2"))));
}

} // namespace
} // namespace kest
