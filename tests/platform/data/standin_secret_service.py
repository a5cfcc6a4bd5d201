# A Secret Service with one collection, held in memory, for the keychain's tests: enough of
# the interface for libsecret's searches, reads, writes and removals over a plain session.
#   standin_secret_service.py late SECONDS   swallows every call for its first SECONDS, then
#                                            answers at once: a keyring that starts late
#   standin_secret_service.py locked         the collection is locked (an unlock answers with
#                                            nothing unlocked, as a dismissed prompt does)
#                                            until kest.test.StandIn.Unlock is called; then
#                                            it signals the collection and each item changed
# The items it starts with come from KEST_STANDIN_ITEMS: a JSON list of
# {"attributes": {...}, "secret": "text"}. Exits when the bus goes away.
import json
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

SERVICE = "/org/freedesktop/secrets"
COLLECTION = SERVICE + "/collection/login"
SESSION = SERVICE + "/session/plain"

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
    <method name="Unlock"><arg type="ao" direction="in"/>
      <arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/></method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <property name="Collections" type="ao" access="read"/>
    <signal name="CollectionCreated"><arg type="o"/></signal>
    <signal name="CollectionDeleted"><arg type="o"/></signal>
    <signal name="CollectionChanged"><arg type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="SearchItems"><arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/></method>
    <method name="CreateItem"><arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
      <arg type="b" direction="in"/><arg type="o" direction="out"/><arg type="o" direction="out"/></method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
    <signal name="ItemCreated"><arg type="o"/></signal>
    <signal name="ItemDeleted"><arg type="o"/></signal>
    <signal name="ItemChanged"><arg type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete"><arg type="o" direction="out"/></method>
    <method name="GetSecret"><arg type="o" direction="in"/><arg type="(oayays)" direction="out"/></method>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
  <interface name="kest.test.StandIn">
    <method name="Unlock"/>
  </interface>
</node>
""")

mode = sys.argv[1]
silent_until = time.monotonic() + float(sys.argv[2]) if mode == "late" else 0.0
state = {"locked": mode == "locked", "next": 0}
items = {}  # path -> {"attributes": {...}, "secret": bytes, "label": str}
registrations = {}
loop = GLib.MainLoop()
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def emit(path, interface, name, item_path):
    bus.emit_signal(None, path, interface, name, GLib.Variant("(o)", (item_path,)))


def add_item(attributes, secret, label):
    state["next"] += 1
    path = "%s/%d" % (COLLECTION, state["next"])
    items[path] = {"attributes": dict(attributes), "secret": secret, "label": label}
    registrations[path] = bus.register_object(path, INTERFACES.lookup_interface("org.freedesktop.Secret.Item"),
                                              item_call, item_property, None)
    return path


def matching(attributes):
    return [path for path, item in items.items()
            if all(item["attributes"].get(k) == v for k, v in attributes.items())]


def secret_of(path):
    return (SESSION, b"", items[path]["secret"], "text/plain")


def service_call(connection, sender, path, interface, method, parameters, invocation):
    args = parameters.unpack()
    if interface == "kest.test.StandIn":
        state["locked"] = False
        emit(SERVICE, "org.freedesktop.Secret.Service", "CollectionChanged", COLLECTION)
        for item_path in items:
            emit(COLLECTION, "org.freedesktop.Secret.Collection", "ItemChanged", item_path)
        invocation.return_value(None)
    elif method == "OpenSession":
        if args[0] != "plain":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "plain sessions only")
            return
        invocation.return_value(GLib.Variant("(vo)", (GLib.Variant("s", ""), SESSION)))
    elif method == "SearchItems":
        found = matching(args[0])
        locked = state["locked"]
        invocation.return_value(GLib.Variant("(aoao)", ([] if locked else found, found if locked else [])))
    elif method == "Unlock":
        unlocked = [] if state["locked"] else args[0]
        invocation.return_value(GLib.Variant("(aoo)", (unlocked, "/")))
    elif method == "GetSecrets":
        if state["locked"]:
            invocation.return_dbus_error("org.freedesktop.Secret.Error.IsLocked", "locked")
            return
        secrets = {p: secret_of(p) for p in args[0] if p in items}
        invocation.return_value(GLib.Variant("(a{o(oayays)})", (secrets,)))
    elif method == "ReadAlias":
        invocation.return_value(GLib.Variant("(o)", (COLLECTION if args[0] in ("default", "login") else "/",)))
    elif method == "Close":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def collection_call(connection, sender, path, interface, method, parameters, invocation):
    args = parameters.unpack()
    if state["locked"]:
        invocation.return_dbus_error("org.freedesktop.Secret.Error.IsLocked", "locked")
        return
    if method == "SearchItems":
        invocation.return_value(GLib.Variant("(ao)", (matching(args[0]),)))
    elif method == "CreateItem":
        properties, secret, replace = args
        attributes = properties.get("org.freedesktop.Secret.Item.Attributes", {})
        label = properties.get("org.freedesktop.Secret.Item.Label", "")
        value = bytes(secret[2])
        same = [p for p, item in items.items() if item["attributes"] == attributes]
        if replace and same:
            items[same[0]]["secret"] = value
            emit(COLLECTION, "org.freedesktop.Secret.Collection", "ItemChanged", same[0])
            invocation.return_value(GLib.Variant("(oo)", (same[0], "/")))
            return
        created = add_item(attributes, value, label)
        emit(COLLECTION, "org.freedesktop.Secret.Collection", "ItemCreated", created)
        invocation.return_value(GLib.Variant("(oo)", (created, "/")))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def item_call(connection, sender, path, interface, method, parameters, invocation):
    if state["locked"]:
        invocation.return_dbus_error("org.freedesktop.Secret.Error.IsLocked", "locked")
        return
    if method == "Delete":
        bus.unregister_object(registrations.pop(path))
        del items[path]
        emit(COLLECTION, "org.freedesktop.Secret.Collection", "ItemDeleted", path)
        invocation.return_value(GLib.Variant("(o)", ("/",)))
    elif method == "GetSecret":
        invocation.return_value(GLib.Variant("((oayays))", (secret_of(path),)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def service_property(connection, sender, path, interface, name):
    return GLib.Variant("ao", [COLLECTION])


def collection_property(connection, sender, path, interface, name):
    values = {"Items": GLib.Variant("ao", list(items)), "Label": GLib.Variant("s", "Login"),
              "Locked": GLib.Variant("b", state["locked"]), "Created": GLib.Variant("t", 0),
              "Modified": GLib.Variant("t", 0)}
    return values[name]


def item_property(connection, sender, path, interface, name):
    item = items[path]
    values = {"Locked": GLib.Variant("b", state["locked"]), "Attributes": GLib.Variant("a{ss}", item["attributes"]),
              "Label": GLib.Variant("s", item["label"]), "Created": GLib.Variant("t", 0),
              "Modified": GLib.Variant("t", 0)}
    return values[name]


def swallow_while_silent(connection, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL \
            and time.monotonic() < silent_until:
        return None
    return message


for interface in ("org.freedesktop.Secret.Service", "kest.test.StandIn"):
    bus.register_object(SERVICE, INTERFACES.lookup_interface(interface), service_call, service_property, None)
bus.register_object(SESSION, INTERFACES.lookup_interface("org.freedesktop.Secret.Session"), service_call, None, None)
# libsecret writes to the default collection through its alias path.
for path in (COLLECTION, SERVICE + "/aliases/default"):
    bus.register_object(path, INTERFACES.lookup_interface("org.freedesktop.Secret.Collection"),
                        collection_call, collection_property, None)
for seeded in json.loads(os.environ.get("KEST_STANDIN_ITEMS", "[]")):
    add_item(seeded["attributes"], seeded["secret"].encode("utf-8"), seeded.get("label", ""))

bus.set_exit_on_close(False)
bus.connect("closed", lambda *args: loop.quit())
bus.add_filter(swallow_while_silent)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                               None, lambda *args: loop.quit())
loop.run()
