"""A desktop service of the test's own on the session bus it is given.

  kwallet-open / kwallet-closed   a wallet daemon (org.kde.kwalletd6) whose network wallet is
                                  "kdewallet", open or closed
  stall                           owns the Secret Service's name and never answers a call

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


def main():
    mode = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if mode == "stall":
        stall(bus)
    else:
        serve_wallet(bus, mode == "kwallet-open")
    print("ready", flush=True)
    GLib.MainLoop().run()


main()
