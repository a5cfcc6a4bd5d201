#include "platform/linux/glib_types.h"

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gunixconnection.h>
#include <gio/gunixcredentialsmessage.h>
#include <gio/gunixfdlist.h>
#include <gio/gunixinputstream.h>
#include <gio/gunixmounts.h>
#include <gio/gunixoutputstream.h>
#include <gio/gunixsocketaddress.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace kest {

void registerGLibTypesBeforeThreads()
{
    const GType types[] = {
        // A bus connection, as the keychain, the settings' dconf backend and a launch make it.
        G_TYPE_DBUS_CONNECTION,
        G_TYPE_DBUS_PROXY,
        G_TYPE_DBUS_MESSAGE,
        G_TYPE_DBUS_AUTH_OBSERVER,
        G_TYPE_CREDENTIALS,
        G_TYPE_SOCKET,
        G_TYPE_SOCKET_CLIENT,
        G_TYPE_SOCKET_CONNECTION,
        G_TYPE_UNIX_CONNECTION,
        G_TYPE_UNIX_SOCKET_ADDRESS,
        G_TYPE_UNIX_CREDENTIALS_MESSAGE,
        G_TYPE_UNIX_FD_LIST,
        G_TYPE_UNIX_INPUT_STREAM,
        G_TYPE_UNIX_OUTPUT_STREAM,
        G_TYPE_TASK,
        G_TYPE_CANCELLABLE,
        // The application scan and the launches: desktop entries and their icons.
        G_TYPE_DESKTOP_APP_INFO,
        G_TYPE_APP_LAUNCH_CONTEXT,
        G_TYPE_THEMED_ICON,
        G_TYPE_FILE_ICON,
        G_TYPE_EMBLEMED_ICON,
        G_TYPE_EMBLEM,
        // The desktop picture, the appearance and the mounts.
        G_TYPE_SETTINGS,
        G_TYPE_UNIX_MOUNT_MONITOR,
        // The keychain.
        SECRET_TYPE_SERVICE,
        SECRET_TYPE_COLLECTION,
        SECRET_TYPE_ITEM,
        SECRET_TYPE_PROMPT,
        SECRET_TYPE_VALUE,
        SECRET_TYPE_RETRIEVABLE,
    };
    for (const GType type : types)
        g_type_ensure(type);
}

} // namespace kest
