#include "app/login_item.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(LoginItem, OnlyAProgramBelowTheInstallPrefixRegisters)
{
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
    const Case cases[] = {
        {"/usr/bin/kestovar-helper", R"("/usr/bin/kestovar-helper")"},
        {"/opt/kes tovar/bin/helper", R"("/opt/kes tovar/bin/helper")"},
        {"/opt/$HOME/a\"b`c\\d/100%", R"("/opt/\\$HOME/a\\"b\\`c\\\\d/100%%")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quotedExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.quoted)) << c.path;
    EXPECT_EQ(quotedExecArgument(QStringLiteral("/opt/a\nb")), std::nullopt);
}

TEST(LoginItem, WritesTheEntryOnlyForAnInstalledProgram)
{
    QTemporaryDir config;
    const QString folder = config.filePath(QStringLiteral("autostart"));
    const QString entry = folder + QLatin1String("/com.tarnex.morvanel.helper.desktop");

    registerLoginItem(QStringLiteral("/build/tree/kestovar-helper"), QStringLiteral("/usr/local/"), folder);
    EXPECT_FALSE(QFile::exists(entry));

    registerLoginItem(QStringLiteral("/usr/local/bin/kestovar-helper"), QStringLiteral("/usr/local/"), folder);
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nExec=\"/usr/local/bin/kestovar-helper\"\n"));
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
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" >> '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString autostart = root.filePath(QStringLiteral("autostart"));
    registerLoginItem(program, root.path() + QLatin1Char('/'), autostart);
    const QString entry = autostart + QLatin1String("/com.tarnex.morvanel.helper.desktop");
    ASSERT_TRUE(QFile::exists(entry));

    QProcess validate;
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    QProcess launch;
    launch.setWorkingDirectory(root.path());
    launch.start(gio, {QStringLiteral("launch"), entry});
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    QFile ran(record);
    for (int i = 0; i < 100 && !ran.exists(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(ran.readAll()), program + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned2"))));
}

} // namespace
} // namespace kest
