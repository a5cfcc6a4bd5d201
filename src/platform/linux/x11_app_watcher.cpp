/*
 * Follows the applications on an X11 display through two properties of the root window, the client
 * list and the active window. The constructor connects, subscribes to property changes and takes a
 * first reading; later changes reach readEvents() through a socket notifier, which calls
 * refreshClients() or refreshActive(). Both use clientFor(), which identifies a window once and
 * keeps the result in known_. Windows are grouped by a key, so the signals are sent per key, not
 * per window.
 */
#include "platform/linux/x11_app_watcher.h"

#include <QSet>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kest {

namespace {

// Window and process ids are both 32 bits wide; bit 32 keeps them apart. Process 700 has key 700,
// while window 5 without a process id has 4294967296 + 5 = 4294967301.
quint64 processKey(quint32 window, quint32 pid)
{
    return pid ? quint64(pid) : (quint64(1) << 32) | window;
}

// Format-32 values arrive from xcb as packed 4-byte items in host order; a trailing remainder is
// ignored.
QList<quint32> windowsIn(const QByteArray &value)
{
    QList<quint32> windows;
    for (qsizetype at = 0; at + 4 <= value.size(); at += 4) {
        quint32 w;
        std::memcpy(&w, value.constData() + at, 4);
        windows << w;
    }
    return windows;
}

} // namespace

X11AppWatcher::X11AppWatcher(const QString &display, Identify identify, QObject *parent)
    : QObject(parent), identify_(std::move(identify))
{
    const QByteArray name = display.toLocal8Bit();
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect() returns an object even on failure, and that has to be released too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;

    clientListAtom_ = atom("_NET_CLIENT_LIST");
    activeWindowAtom_ = atom("_NET_ACTIVE_WINDOW");
    pidAtom_ = atom("_NET_WM_PID");
    gtkIdAtom_ = atom("_GTK_APPLICATION_ID");
    utf8Atom_ = atom("UTF8_STRING");

    // Asked for before the first reading, so a change made in between still produces an event.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11AppWatcher::readEvents);

    // Applications already running are recorded here without a launched(), and the active one
    // below without an activated().
    refreshClients(false);
    const QList<quint32> active = windowsIn(property(root_, activeWindowAtom_, XCB_ATOM_WINDOW, 1));
    if (!active.isEmpty() && active.first()) {
        const Client &client = clientFor(active.first());
        activeKey_ = client.key;
        activeApp_ = client.app;
    }
}

X11AppWatcher::~X11AppWatcher()
{
    if (connection_)
        xcb_disconnect(connection_);
}

QList<RunningApp> X11AppWatcher::runningApps() const
{
    QList<RunningApp> apps;
    QSet<quint64> listed;
    // The first known window of each key stands for its application, in the order of the client
    // list.
    for (quint32 window : clientWindows_) {
        const auto found = known_.constFind(window);
        if (found == known_.constEnd() || listed.contains(found->key))
            continue;
        listed.insert(found->key);
        apps << found->app;
    }
    return apps;
}

std::optional<RunningApp> X11AppWatcher::appOfProcess(quint32 pid) const
{
    if (pid == 0)
        return std::nullopt;
    for (quint32 window : clientWindows_) {
        const auto found = known_.constFind(window);
        // Keys of windows without a process id lie above 32 bits, so they match no pid.
        if (found != known_.constEnd() && found->key == pid)
            return found->app;
    }
    return std::nullopt;
}

void X11AppWatcher::readEvents()
{
    if (!connection_)
        return;
    // Answers awaited while handling one event can queue further events; the loop drains them.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (change->window == root_ && change->atom == clientListAtom_)
                refreshClients(true);
            else if (change->window == root_ && change->atom == activeWindowAtom_)
                refreshActive();
        }
        std::free(event);
    }
    // A broken connection can leave the descriptor readable, which would call this slot over and
    // over.
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
}

void X11AppWatcher::refreshClients(bool announce)
{
    // Taken while known_ still describes the old list. Comparing keys means that a second window
    // of a running process launches nothing, and closing one of two terminates nothing.
    QSet<quint64> before;
    for (quint32 window : std::as_const(clientWindows_))
        before.insert(known_.value(window).key);

    clientWindows_ = windowsIn(property(root_, clientListAtom_, XCB_ATOM_WINDOW));
    QHash<quint32, Client> stillKnown;
    QSet<quint64> after;
    for (quint32 window : std::as_const(clientWindows_)) {
        const Client client = clientFor(window);
        stillKnown.insert(window, client);
        after.insert(client.key);
    }
    // Replaced only after the loop, since clientFor() reads known_ and adds to it. Windows that
    // left the list are dropped, and the signals below go out with the new state in place.
    known_ = std::move(stillKnown);

    if (!announce)
        return;
    for (quint64 key : std::as_const(after))
        if (!before.contains(key))
            emit launched();
    for (quint64 key : std::as_const(before))
        if (!after.contains(key))
            emit terminated();
}

void X11AppWatcher::refreshActive()
{
    const QList<quint32> active = windowsIn(property(root_, activeWindowAtom_, XCB_ATOM_WINDOW, 1));
    // No active window: nothing of X11 is in front. Under XWayland that is how a native
    // Wayland window in front shows, so the application before it is no longer frontmost.
    // It activates nothing: on X11 it may only be focus passing between windows.
    if (active.isEmpty() || active.first() == 0) {
        activeApp_.reset();
        return;
    }
    // A copy, so it stays valid whatever slots of activated() do to known_.
    const Client client = clientFor(active.first());
    activeApp_ = client.app;
    // The key outlives a spell without an active window: going from one application to none and
    // back restores activeApp_ but emits no second activated().
    if (activeKey_ == client.key)
        return;
    activeKey_ = client.key;
    emit activated(client.app.bundleID);
}

// The reference points into known_ and holds only until that hash next changes.
const X11AppWatcher::Client &X11AppWatcher::clientFor(quint32 window)
{
    auto found = known_.find(window);
    if (found != known_.end())
        return *found;
    const WindowIdentity identity = identityOf(window);
    Client client;
    client.key = processKey(window, identity.pid);
    client.app = identify_ ? identify_(identity) : RunningApp{};
    return *known_.insert(window, client);
}

WindowIdentity X11AppWatcher::identityOf(quint32 window)
{
    WindowIdentity identity;
    identity.gtkApplicationID = QString::fromUtf8(property(window, gtkIdAtom_, utf8Atom_));
    // The value "editor\0Editor\0" splits into "editor", "Editor" and an empty rest: instance
    // first, then class.
    const QList<QByteArray> wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (wmClass.size() >= 1)
        identity.wmInstance = QString::fromLocal8Bit(wmClass.at(0));
    if (wmClass.size() >= 2)
        identity.wmClass = QString::fromLocal8Bit(wmClass.at(1));
    const QList<quint32> pid = windowsIn(property(window, pidAtom_, XCB_ATOM_CARDINAL, 1));
    if (!pid.isEmpty())
        identity.pid = pid.first();
    return identity;
}

QByteArray X11AppWatcher::property(quint32 window, quint32 atom, quint32 type, quint32 maxLongs)
{
    // Atom 0 means that atom() failed; the property then reads as empty, like a missing one.
    if (!connection_ || !atom)
        return {};
    xcb_get_property_cookie_t cookie = xcb_get_property(connection_, 0, window, atom, type, 0, maxLongs);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection_, cookie, nullptr);
    if (!reply)
        return {};
    QByteArray value;
    // If the stored type differs, the server answers with that type and no data, and the value
    // stays empty.
    if (reply->type == type && (reply->format == 8 || reply->format == 32))
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

quint32 X11AppWatcher::atom(const char *name)
{
    // The 0 for only_if_exists makes the server create a missing atom, so a property first set
    // later can still be matched.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, quint16(std::strlen(name)), name), nullptr);
    if (!reply)
        return 0;
    const quint32 value = reply->atom;
    std::free(reply);
    return value;
}

} // namespace kest
