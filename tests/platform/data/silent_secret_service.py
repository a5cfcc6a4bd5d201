# Owns the Secret Service's bus name and never answers a call: the stand-in for
# a keyring stuck behind an unlock prompt. Exits when the bus goes away.
import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

loop = GLib.MainLoop()
held = []


def swallow(connection, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
        held.append(message)
        return None
    return message


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.set_exit_on_close(False)
bus.connect("closed", lambda *args: loop.quit())
bus.add_filter(swallow)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                               None, lambda *args: loop.quit())
loop.run()
