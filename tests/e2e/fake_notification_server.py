"""A notification server for the desktop tests, on the session bus of its environment.

    fake_notification_server.py MODE

MODE "stall": answers GetCapabilities, but never answers Notify (the call stays open until the
caller gives up). MODE "error": answers GetCapabilities and refuses every Notify with a D-Bus
error. Prints "ready" once it owns org.freedesktop.Notifications, then serves until killed.
Runs with /usr/bin/python3 (python3-gi).
"""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
  </interface>
</node>
"""

mode = sys.argv[1]
held = []  # invocations never answered


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))
    elif mode == "stall":
        held.append(invocation)
    else:
        invocation.return_dbus_error("org.freedesktop.Notifications.Error.Refused", "refused")


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
