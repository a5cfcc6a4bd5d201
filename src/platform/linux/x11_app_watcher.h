#pragma once

#include "platform/workspace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace kest {

// What a top-level window says about the application that owns it.
struct WindowIdentity {
    QString gtkApplicationID; // _GTK_APPLICATION_ID
    QString wmInstance;       // WM_CLASS, first part
    QString wmClass;          // WM_CLASS, second part
    quint32 pid = 0;          // _NET_WM_PID, 0 when absent
};

// Follows an X11 desktop's running applications and the active window through the window
// manager's root properties (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW), on its own connection to
// the display, read as the server reports changes. Without a display it lists nothing and
// reports nothing.
class X11AppWatcher : public QObject
{
    Q_OBJECT
public:
    // Maps a window to the running application it belongs to (identifier and regular flag).
    using Identify = std::function<RunningApp(const WindowIdentity &)>;

    // display: the X display name; empty means $DISPLAY.
    X11AppWatcher(const QString &display, Identify identify, QObject *parent = nullptr);
    ~X11AppWatcher() override;

    bool connected() const { return connection_ != nullptr; }

    // One entry per process (per window when the process is unknown), in the window manager's
    // client order.
    QList<RunningApp> runningApps() const;
    // The application of the active window; none while no X11 window is active (under
    // XWayland: while a native Wayland window is in front).
    std::optional<RunningApp> activeApp() const { return activeApp_; }
    // The application of a client window owned by the process; none when there is none.
    std::optional<RunningApp> appOfProcess(quint32 pid) const;

signals:
    void launched();
    void terminated();
    void activated(const QString &bundleID);

private:
    struct Client {
        quint64 key = 0; // the process, or the window for windows without one
        RunningApp app;
    };

    void readEvents();
    void refreshClients(bool announce);
    void refreshActive();
    const Client &clientFor(quint32 window);
    WindowIdentity identityOf(quint32 window);
    QByteArray property(quint32 window, quint32 atom, quint32 type, quint32 maxLongs = 1024);
    quint32 atom(const char *name);

    xcb_connection_t *connection_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    Identify identify_;
    quint32 root_ = 0;
    quint32 clientListAtom_ = 0;
    quint32 activeWindowAtom_ = 0;
    quint32 pidAtom_ = 0;
    quint32 gtkIdAtom_ = 0;
    quint32 utf8Atom_ = 0;
    QList<quint32> clientWindows_;
    QHash<quint32, Client> known_; // windows seen in the client list, identified once
    std::optional<quint64> activeKey_;
    std::optional<RunningApp> activeApp_;
};

} // namespace kest
