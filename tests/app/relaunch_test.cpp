#include "app/setup/relaunch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {
namespace {

// The helper's path reaches the shell as an argument: a path full of shell syntax is run
// as the one program it names, once, after the second's pause, with the argument that
// tells it the wizard started it, and none of it is executed.
TEST(Relaunch, RunsThePathOnceASecondLaterAndNeverAsScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("re lau$(touch x)`touch y`\"nch'"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ran = dir.filePath(QStringLiteral("ran"));
    const QString program = folder + QStringLiteral("/app");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho ran \"$@\" >> '%1'\n").arg(ran).toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The shell starts in the test's folder, so a command substitution would land there.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QElapsedTimer clock;
    clock.start();
    const bool started = startRelaunch(program);
    QDir::setCurrent(before);
    ASSERT_TRUE(started);

    while (!QFile::exists(ran) && clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(ran));
    EXPECT_GE(clock.elapsed(), 950) << "the shell waits a second first";
    QThread::msleep(300);
    QFile lines(ran);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    EXPECT_EQ(lines.readAll(), QByteArray("ran ") + relaunchedArgument + '\n');
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y"))));
}

} // namespace
} // namespace kest
