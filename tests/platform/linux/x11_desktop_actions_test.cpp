/*
 * Checks when sleepDisplay() starts xset and with which arguments, using a shell script in its
 * place. The script leaves a log file, whose contents or absence tell the test what ran.
 */
#include "platform/linux/x11_desktop_actions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {
namespace {

// A stand-in for xset that records its arguments.
struct Recorder {
    // Comes first because tool and log are built from it, and members are initialised in
    // declaration order.
    QTemporaryDir dir;
    QString tool = dir.filePath(QStringLiteral("xset"));
    QString log = dir.filePath(QStringLiteral("log"));
    Recorder()
    {
        QFile f(tool);
        f.open(QIODevice::WriteOnly);
        // Each argument is followed by a bar. The log is written under another name and then
        // moved, so waitForLog(), which only looks for the file's existence, cannot read it half
        // written.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(log).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray waitForLog()
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(log) && timer.elapsed() < 5000)
            QThread::msleep(10);
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(X11DesktopActions, SleepsTheDisplayThroughXsetOnX11Only)
{
    Recorder x11;
    X11DesktopActions(true, x11.tool).sleepDisplay();
    EXPECT_EQ(x11.waitForLog(), QByteArray("dpms|force|off|"));

    // Nothing runs off X11, without the tool, or for an action xset has no part in.
    ASSERT_TRUE(QFile::remove(x11.log));
    Recorder wayland;
    X11DesktopActions(false, wayland.tool).sleepDisplay();
    X11DesktopActions(true, QString()).sleepDisplay();
    X11DesktopActions(true, QStringLiteral("/nonexistent/xset")).sleepDisplay();
    X11DesktopActions(true, x11.tool).showMissionControl();
    // An absence gives nothing to wait for, so a fixed pause lets a wrongly started script leave
    // its log.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(wayland.log));
    EXPECT_FALSE(QFile::exists(x11.log)) << x11.waitForLog().constData();
}

} // namespace
} // namespace kest
