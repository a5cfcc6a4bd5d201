#pragma once

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <unistd.h>

namespace kest::test {

// Runs the built helper in a private home: its own configuration, data, cache and runtime
// folders, no display and no session bus (so no keychain). The system bus is kept only
// when asked for (discovery needs it).
class Helpers {
public:
    explicit Helpers(bool systemBus = false)
    {
        for (const char *folder : {"config", "data", "cache", "runtime", "home"})
            QDir(home_.path()).mkpath(QString::fromLatin1(folder));
        env_.insert(QStringLiteral("HOME"), home_.filePath(QStringLiteral("home")));
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString nowhere = QStringLiteral("unix:path=") + home_.filePath(QStringLiteral("no-bus"));
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), nowhere);
        if (!systemBus)
            env_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nowhere);
        env_.remove(QStringLiteral("DISPLAY"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env_.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }

    ~Helpers()
    {
        for (QProcess *p : std::as_const(started_)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    // Sets a variable of the helpers' environment for the copies started after it.
    void setEnvironment(const QString &name, const QString &value) { env_.insert(name, value); }

    // `inChild` runs in the new process before the helper is executed.
    QProcess &start(std::function<void()> inChild = {})
    {
        auto *p = new QProcess;
        started_.append(p);
        if (inChild)
            p->setChildProcessModifier(inChild);
        p->setProcessEnvironment(env_);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KEST_HELPER), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return *p;
    }

    // Whether a running copy holds the name: the socket takes a connection. It listens
    // before the copy's event loop runs.
    bool nameIsHeld() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(1000);
    }

    // Whether the copy holding the name runs its event loop: it closes a connection that
    // asks for something other than "quit", which only its running loop does.
    bool loopRuns() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (!probe.waitForConnected(1000))
            return false;
        probe.write("hello");
        return probe.waitForDisconnected(5000);
    }

    // Waits until `copy` holds the name and runs its event loop; a copy that does not within
    // the limit fails with the stacks of its threads.
    ::testing::AssertionResult waitUntilRunning(const QProcess &copy,
                                                std::chrono::milliseconds limit = std::chrono::seconds(60)) const
    {
        if (waitUntil([&] { return copy.state() != QProcess::Running || loopRuns(); }, limit)
            && copy.state() == QProcess::Running)
            return ::testing::AssertionSuccess();
        if (copy.state() != QProcess::Running)
            return ::testing::AssertionFailure() << "the helper ended before its event loop ran";
        return ::testing::AssertionFailure() << "the helper's event loop did not run within " << limit.count()
                                             << " ms; its threads:\n"
                                             << threadStacks(copy.processId());
    }

    // Waits until `copy` has ended; one still running after the limit fails with the stacks
    // of its threads.
    static ::testing::AssertionResult finishes(QProcess &copy, std::chrono::milliseconds limit)
    {
        if (copy.waitForFinished(int(limit.count())) || copy.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the helper did not end within " << limit.count()
                                             << " ms; its threads:\n"
                                             << threadStacks(copy.processId());
    }

    // The stacks of every copy still running, for a wait on them that timed out.
    std::string runningStacks() const
    {
        std::string stacks;
        for (const QProcess *p : started_)
            if (p->state() == QProcess::Running)
                stacks += "helper " + std::to_string(p->processId()) + ":\n" + threadStacks(p->processId());
        return stacks;
    }

    // The stacks of a process's threads, as gdb prints them.
    static std::string threadStacks(qint64 pid)
    {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                          QStringLiteral("-nx"), QStringLiteral("-ex"),
                                          QStringLiteral("thread apply all bt")});
        if (!gdb.waitForStarted(10000))
            return "(no stacks: gdb could not be started)\n";
        if (!gdb.waitForFinished(120000))
            gdb.kill();
        std::string stacks;
        for (const QByteArray &line : gdb.readAll().split('\n'))
            if (line.startsWith("Thread ") || line.startsWith('#'))
                stacks += line.toStdString() + '\n';
        return stacks.empty() ? "(gdb printed no stacks)\n" : stacks;
    }

    // Writes the helper's preferences file.
    void writePreferences(const QByteArray &ini) const
    {
        QDir(home_.path()).mkpath(QStringLiteral("config/Kestovar"));
        QFile file(preferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    QString dataHome() const { return home_.filePath(QStringLiteral("data")); }
    QString configHome() const { return home_.filePath(QStringLiteral("config")); }
    QString homeFolder() const { return home_.filePath(QStringLiteral("home")); }

    QString preferencesPath() const { return home_.filePath(QStringLiteral("config/Kestovar/helper.conf")); }

    QString socketPath() const
    {
        return home_.filePath(QStringLiteral("runtime/com.tarnex.morvanel.helper.")) + QString::number(::getuid());
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
    QList<QProcess *> started_;
};

} // namespace kest::test
