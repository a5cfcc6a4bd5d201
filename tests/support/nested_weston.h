#pragma once

#include "support/xvfb.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kest::test {

// A connection of the test's own to an X server; broken when the display cannot be reached.
struct XConnection {
    // display: empty means $DISPLAY.
    explicit XConnection(const QString &display)
        : connection(xcb_connect(display.isEmpty() ? nullptr : display.toLatin1().constData(), nullptr))
    {
        if (!xcb_connection_has_error(connection))
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~XConnection() { xcb_disconnect(connection); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool broken() const { return root == 0; }
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t *connection;
    xcb_window_t root = 0;
};

// Weston 10's window manager takes the X11 clipboard for a Wayland program's copy without
// sending that request to XWayland until it next handles an X11 event. A property change on
// the root window is such an event and changes nothing else. (Desktops get these events all
// the time; a test that only copies does not.) display: empty means $DISPLAY.
inline void nudgeWestonWindowManager(const QString &display = {})
{
    const XConnection x(display);
    if (x.broken())
        return;
    const char value = '1';
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.root, x.atom("_KEST_NUDGE"), XCB_ATOM_STRING, 8, 1,
                        &value);
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
}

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
                if (windowManagerReady(match.captured(1), deadline))
                    xDisplay_ = match.captured(1);
                break;
            }
        }
        log_ = log + process_.readAll();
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
    // Starts XWayland by connecting to it and waits for weston's window manager there: until it
    // runs, nothing passes copies between Wayland and X11.
    static bool windowManagerReady(const QString &display, const QDeadlineTimer &deadline)
    {
        const XConnection x(display);
        if (x.broken())
            return false;
        const xcb_atom_t check = x.atom("_NET_SUPPORTING_WM_CHECK");
        while (!deadline.hasExpired()) {
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                x.connection, xcb_get_property(x.connection, 0, x.root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const bool ready = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
            if (ready)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    Xvfb host_;
    QTemporaryDir runtime_;
    QProcess process_;
    QString xDisplay_;
    QByteArray log_;
};

} // namespace kest::test
