"""A notification server for the desktop tests, on the session bus of its environment.

    fake_notification_server.py MODE [RECORD]

MODE "stall": answers GetCapabilities, but never answers Notify (the call stays open until the
caller gives up). MODE "error": answers GetCapabilities and refuses every Notify with a D-Bus
error. MODE "record": reads markup, answers every Notify and appends its application name,
replaced id, summary and body as one JSON line to the file RECORD. Prints "ready" once it owns org.freedesktop.Notifications, then serves until killed.
Runs with /usr/bin/python3 (python3-gi).
"""

import json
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
shown = [0]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        capabilities = ["body", "body-markup"] if mode == "record" else ["body"]
        invocation.return_value(GLib.Variant("(as)", (capabilities,)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))
    elif mode == "stall":
        held.append(invocation)
    elif mode == "record":
        app, replaces, _icon, summary, body, _actions, _hints, _expire = parameters.unpack()
        with open(sys.argv[2], "a", encoding="utf-8") as record:
            record.write(json.dumps({"app": app, "replaces": replaces, "summary": summary,
                                     "body": body}, ensure_ascii=False) + "\n")
        shown[0] += 1
        invocation.return_value(GLib.Variant("(u)", (shown[0],)))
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
