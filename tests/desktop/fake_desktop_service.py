"""A desktop service of the test's own on the session bus it is given.

  kwallet-open / kwallet-closed   a wallet daemon (org.kde.kwalletd6) whose network wallet is
                                  "kdewallet", open or closed
  stall                           owns the Secret Service's name and never answers a call
  global-shortcuts                a desktop portal with GlobalShortcuts: sessions, bindings
                                  and, on the test's call org.tessaline.FakePortal.Press(trigger),
                                  the Activated signal of the session that bound the trigger;
                                  org.tessaline.FakePortal.Bound() lists the triggers of the
                                  sessions still open, Sessions() counts them
  global-shortcuts-refused        the same portal, where the user declines every binding
  portal-without-shortcuts        a desktop portal that has no GlobalShortcuts

Prints "ready" once it owns its name, then serves until killed.
"""

import sys

from gi.repository import Gio, GLib

WALLET = "kdewallet"
KWALLET_XML = """
<node>
  <interface name="org.kde.KWallet">
    <method name="networkWallet"><arg type="s" direction="out"/></method>
    <method name="isOpen">
      <arg type="s" direction="in"/><arg type="b" direction="out"/>
    </method>
  </interface>
</node>
"""


def own(bus, name):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                          Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        sys.exit("could not own " + name)


def serve_wallet(bus, is_open):
    def on_call(connection, sender, path, interface, method, arguments, invocation):
        if method == "networkWallet":
            invocation.return_value(GLib.Variant("(s)", (WALLET,)))
        else:
            invocation.return_value(GLib.Variant("(b)", (is_open and arguments[0] == WALLET,)))

    node = Gio.DBusNodeInfo.new_for_xml(KWALLET_XML)
    bus.register_object("/modules/kwalletd6", node.interfaces[0], on_call, None, None)
    own(bus, "org.kde.kwalletd6")


def stall(bus):
    # Every call to us is dropped before GDBus could answer it, so the caller waits.
    def swallow(connection, message, incoming):
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            return None
        return message

    bus.add_filter(swallow)
    own(bus, "org.freedesktop.secrets")


PORTAL_PATH = "/org/freedesktop/portal/desktop"
PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.tessaline.FakePortal">
    <method name="Press"><arg type="s" direction="in"/></method>
    <method name="Bound"><arg type="as" direction="out"/></method>
    <method name="Sessions"><arg type="u" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.portal.Settings">
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def serve_portal(bus, with_shortcuts, refuse=False):
    node = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML)
    interfaces = {interface.name: interface for interface in node.interfaces}
    sessions = {}  # session path -> the trigger it bound, or None before binding

    def request_path(sender, options):
        return "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"),
                                     options["handle_token"])

    def respond(path, results, response=0):
        bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (response, results)))

    exported = {}  # session path -> its object's registration

    def close_session(connection, sender, path, interface, method, arguments, invocation):
        sessions.pop(path, None)
        invocation.return_value(None)
        # Gone with its close, so that a session of the same name can be created again.
        bus.unregister_object(exported.pop(path))

    def on_call(connection, sender, path, interface, method, arguments, invocation):
        if method == "CreateSession":
            options = arguments[0]
            session = "%s/session/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"),
                                            options["session_handle_token"])
            sessions[session] = None
            exported[session] = bus.register_object(
                session, interfaces["org.freedesktop.portal.Session"], close_session, None, None)
            request = request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            respond(request, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, _, options = arguments
            request = request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if refuse:
                respond(request, {}, response=1)
                return
            sessions[session] = shortcuts[0][1]["preferred_trigger"]
            bound = [(sid, {"description": GLib.Variant("s", props["description"]),
                            "trigger_description": GLib.Variant("s", props["preferred_trigger"])})
                     for sid, props in shortcuts]
            respond(request, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        elif method == "Press":
            for session, trigger in sessions.items():
                if trigger == arguments[0]:
                    bus.emit_signal(None, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts",
                                    "Activated",
                                    GLib.Variant("(osta{sv})", (session, "open-panel", 1, {})))
            invocation.return_value(None)
        elif method == "Sessions":
            invocation.return_value(GLib.Variant("(u)", (len(sessions),)))
        elif method == "Bound":
            invocation.return_value(
                GLib.Variant("(as)", (sorted(t for t in sessions.values() if t),)))

    def get_version(connection, sender, path, interface, prop):
        return GLib.Variant("u", 1)

    names = ["org.freedesktop.portal.Settings"]
    if with_shortcuts:
        names += ["org.freedesktop.portal.GlobalShortcuts", "org.tessaline.FakePortal"]
    for name in names:
        bus.register_object(PORTAL_PATH, interfaces[name], on_call, get_version, None)
    own(bus, "org.freedesktop.portal.Desktop")


def main():
    mode = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if mode == "stall":
        stall(bus)
    elif mode.startswith("global-shortcuts") or mode == "portal-without-shortcuts":
        serve_portal(bus, mode != "portal-without-shortcuts", mode == "global-shortcuts-refused")
    else:
        serve_wallet(bus, mode == "kwallet-open")
    print("ready", flush=True)
    GLib.MainLoop().run()


main()
