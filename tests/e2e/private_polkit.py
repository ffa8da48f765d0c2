"""A private system bus and a real polkitd for the end-to-end cases of the lock.

They run in the case's own mount namespace, where a folder holding the system's polkit actions
plus the pane's policy is bind-mounted over polkit's actions folder (and one with the case's
rules over its rules folder), so nothing outside the namespace changes. polkitd switches to its
own user, so the bus socket and those folders lie where that user can reach them.
"""
import os
import shutil
import subprocess
from xml.sax.saxutils import escape

from e2e_support import STARTUP_LIMIT, check, wait_for

ACTIONS = "/usr/share/polkit-1/actions"
RULES = "/etc/polkit-1/rules.d"
POLKITD = "/usr/lib/polkit-1/polkitd"

BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def copy_folder_with(source, target, extra_files):
    """target holds what source holds (if it exists) plus extra_files, a {name: text} map."""
    os.makedirs(target)
    if os.path.isdir(source):
        for name in os.listdir(source):
            path = os.path.join(source, name)
            if os.path.isfile(path):
                shutil.copy(path, target)
    for name, text in extra_files.items():
        with open(os.path.join(target, name), "w") as out:
            out.write(text)
    os.chmod(target, 0o755)
    for name in os.listdir(target):
        os.chmod(os.path.join(target, name), 0o644)


def start(session, policy, rules=None):
    """Starts the bus and polkitd with the system's actions plus policy (a file) and, when
    given, rules ({file name: text}) next to the system's own; points the session's system bus
    at it. The caller is already alone in its mount namespace."""
    with open(policy) as source:
        policy_text = source.read()
    actions = session.path("polkit", "actions")
    copy_folder_with(ACTIONS, actions, {os.path.basename(policy): policy_text})
    os.chmod(session.path("polkit"), 0o755)
    subprocess.run(["mount", "--bind", actions, ACTIONS], check=True)
    if rules:
        folder = session.path("polkit", "rules")
        copy_folder_with(RULES, folder, rules)
        subprocess.run(["mount", "--bind", folder, RULES], check=True)

    socket = session.path("system_bus_socket")
    configuration = session.path("system-bus.conf")
    with open(configuration, "w") as out:
        out.write(BUS_CONFIGURATION % escape(socket))
    bus = session.spawn(["dbus-daemon", "--config-file=" + configuration, "--nofork", "--print-address=1"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    check(bus.stdout.readline().strip(), "the system bus did not report its address")
    address = "unix:path=" + socket
    session.env["DBUS_SYSTEM_BUS_ADDRESS"] = address

    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DBUS_SYSTEM_BUS_ADDRESS": address}
    session.spawn_logged([POLKITD], "polkitd.log", "/", env=environment)
    wait_for(lambda: "Acquired the name org.freedesktop.PolicyKit1" in (session.read_log("polkitd.log") or ""),
             STARTUP_LIMIT, "polkitd to take its name on the private system bus")
