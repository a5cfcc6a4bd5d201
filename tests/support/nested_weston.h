#pragma once

#include "support/xvfb.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace kest::test {

// A Wayland session for one test: weston's X11 backend in a window of a private X server,
// with XWayland beside it, as a desktop runs one, and a runtime folder of its own. The
// headless backend would not do: it has no seat, so no program could copy there. Empty
// names when weston could not start (not installed, or no XWayland).
class NestedWeston
{
public:
    NestedWeston()
    {
        if (host_.display().isEmpty() || !runtime_.isValid())
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), host_.display());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // No screen lock while nobody types (the lock would keep new windows from focus),
        // drawn without GL, and no user's weston.ini.
        process_.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                        QStringLiteral("--xwayland"), QStringLiteral("--socket=") + socket, QStringLiteral("--idle-time=0"),
                        QStringLiteral("--width=320"), QStringLiteral("--height=240"), QStringLiteral("--no-config")});
        // XWayland's display is taken when weston has loaded it and starts on first use.
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:[0-9]+)"));
        QByteArray log;
        QDeadlineTimer deadline(30'000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(200);
            log += process_.readAll();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log));
            if (match.hasMatch()) {
                xDisplay_ = match.captured(1);
                break;
            }
        }
        log_ = log;
    }
    ~NestedWeston()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    NestedWeston(const NestedWeston &) = delete;
    NestedWeston &operator=(const NestedWeston &) = delete;

    bool running() const { return !xDisplay_.isEmpty(); }
    // Why it did not start, from its log.
    QByteArray log() const { return log_; }

    // The environment of a program of this session: both displays, the session type, the
    // runtime folder; no platform plugin named.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xDisplay_);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

    const QString socket = QStringLiteral("kest-wayland");

private:
    Xvfb host_;
    QTemporaryDir runtime_;
    QProcess process_;
    QString xDisplay_;
    QByteArray log_;
};

} // namespace kest::test
