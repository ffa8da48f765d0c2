#!/usr/bin/env python3
"""Stands in for the user's default application: appends what it was asked to open to a log
file, one JSON list per request.

  record-open.py LOG ARGUMENT...          started through its desktop entry's Exec line; records
                                          the arguments
  record-open.py --dbus APP_ID LOG        a D-Bus activated application (DBusActivatable=true),
                                          started by the bus: records each Open call's files
                                          (paths, or URIs where there is no path) before it
                                          answers the call
  record-open.py --dbus-silent APP_ID LOG the same, but it never answers an Open call

The D-Bus forms need python3-gi: run them with /usr/bin/python3.
"""
import json
import sys


def record(log_path, opened):
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(json.dumps(opened) + "\n")


def serve(app_id, log_path):
    from gi.repository import Gio
    application = Gio.Application(application_id=app_id,
                                  flags=Gio.ApplicationFlags.HANDLES_OPEN | Gio.ApplicationFlags.IS_SERVICE)
    application.set_inactivity_timeout(5000)
    application.connect("open", lambda _app, files, _count, _hint:
                        record(log_path, [f.get_path() or f.get_uri() for f in files]))
    application.connect("activate", lambda _app: record(log_path, []))
    return application.run([sys.argv[0]])


INTERFACE = """<node><interface name="org.freedesktop.Application">
<method name="Activate"><arg type="a{sv}" direction="in"/></method>
<method name="Open"><arg type="as" direction="in"/><arg type="a{sv}" direction="in"/></method>
<method name="ActivateAction"><arg type="s" direction="in"/><arg type="av" direction="in"/>
<arg type="a{sv}" direction="in"/></method>
</interface></node>"""


def serve_silently(app_id, log_path):
    """Takes the name and records each call, keeping the invocation so no answer ever goes out."""
    from gi.repository import Gio, GLib
    held = []
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        record(log_path, list(parameters.unpack()[0]) if method == "Open" else [])
        held.append(invocation)

    bus.register_object("/" + app_id.replace(".", "/"), node.interfaces[0], on_call, None, None)
    Gio.bus_own_name_on_connection(bus, app_id, Gio.BusNameOwnerFlags.NONE, None, lambda *_: loop.quit())
    loop.run()
    return 0


def main():
    if sys.argv[1] == "--dbus":
        return serve(sys.argv[2], sys.argv[3])
    if sys.argv[1] == "--dbus-silent":
        return serve_silently(sys.argv[2], sys.argv[3])
    record(sys.argv[1], sys.argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
