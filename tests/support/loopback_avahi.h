#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kest::test {

// An Avahi daemon restricted to the loopback interface, run by
// tools/avahi-loopback.sh for as long as this object lives. Tests that make
// one hold the ctest resource lock "avahi"; the script also keeps runs of other
// suites on this machine apart.
class LoopbackAvahi {
public:
    LoopbackAvahi();
    ~LoopbackAvahi();

    // Whether the daemon runs; why not, when it does not.
    bool running() const { return started; }
    QString problem() const { return failure; }

    // The daemon goes away and comes back, as when it is restarted.
    bool restartDaemon();
    // The daemon alone goes away, or comes back.
    bool stopDaemon();
    bool startDaemon();

private:
    bool run(const QString &command);

    QTemporaryDir dir;
    bool started = false;
    QString failure;
};

// One advertisement of a service on the loopback daemon, by avahi-publish, for
// as long as this object lives.
class Advertisement {
public:
    Advertisement(const QString &name, const QString &type, quint16 port);
    ~Advertisement();

    // Whether the daemon has established it.
    bool established() const { return ok; }
    void withdraw();

private:
    std::unique_ptr<QProcess> process;
    bool ok = false;
};

} // namespace kest::test
