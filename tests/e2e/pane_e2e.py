#!/usr/bin/env python3
"""End-to-end cases of the preference pane inside the preferences host on the Linux backend.

Each case runs in its own temporary HOME, TMPDIR and XDG folders, on its own Xvfb display and
session bus; the system bus points at nothing, so polkit cannot be asked and the pane's lock
must stay shut.

usage: pane_e2e.py --host BUILT.app --pane BUILT.prefPane --close-window HELPER CASE
"""
import os
import shutil
import sys

import e2e_support
from e2e_support import RUN_LIMIT, STARTUP_LIMIT, HermeticSession, check, check_equal, wait_for, wait_for_exit

RIGHT = "com.orvandel.QKMac-PrefPane.Authorize"
TITLE = "Quillark Preferences"


class Session(HermeticSession):
    log_names = ("host.log",)

    def __init__(self, host_bundle, pane_bundle, close_window):
        super().__init__("pane-e2e-", close_window)
        self.executable = os.path.join(host_bundle, "Contents", "MacOS", "PreferencesHost")
        self.pane = pane_bundle

    def start(self):
        self.make_folders(("home", "tmp", "data", "config", "cache", "runtime"))
        self.env = self.base_env()
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + self.path("no-system-bus")
        self.start_display()
        self.start_bus()

    def launch(self, *arguments):
        return self.spawn_logged([self.executable, *arguments], "host.log", self.root)

    def run(self, *arguments):
        return wait_for_exit(self.launch(*arguments), RUN_LIMIT, "the host did not end within %d s" % RUN_LIMIT)

    def log_lines_containing(self, text):
        return [line for line in (self.read_log("host.log") or "").splitlines() if text in line]


# ---- cases -----------------------------------------------------------------------------

def case_shows_the_pane_until_its_window_is_closed(session):
    session.start()
    process = session.launch(session.pane)
    wait_for(lambda: session.log_lines_containing("PreferencesHost: showing %s from %s" % (TITLE, session.pane)),
             STARTUP_LIMIT, "the host's line that it shows the pane")
    wait_for(lambda: '"%s"' % TITLE in session.window_titles(), STARTUP_LIMIT, "the pane's window on the display")
    # Without polkit the lock stays shut, and says so once.
    wait_for(lambda: session.log_lines_containing("AuthorizationView: the right %s" % RIGHT), STARTUP_LIMIT,
             "the lock's line about polkit")
    check_equal(len(session.log_lines_containing("AuthorizationView:")), 1, "lock lines")
    check(process.poll() is None, "the host ended while its window was open")
    session.close_windows_titled(TITLE, "the pane's window to be asked to close")
    check_equal(wait_for_exit(process, RUN_LIMIT, "the host kept running after its window was closed"), 0,
                "exit status")


def case_a_second_host_shows_its_own_pane(session):
    # A running host cannot take in another pane, so a second launch must not hand over to it.
    session.start()
    first = session.launch(session.pane)
    wait_for(lambda: len(session.log_lines_containing("PreferencesHost: showing")) == 1, STARTUP_LIMIT,
             "the first host to show its pane")
    second = session.launch(session.pane)
    wait_for(lambda: session.window_titles().count('"%s"' % TITLE) == 2, STARTUP_LIMIT, "two pane windows")
    check(first.poll() is None and second.poll() is None, "a host ended while its window was open")
    session.close_windows_titled(TITLE, "the pane windows to be asked to close")
    kept_running = "a host kept running after its window was closed"
    check_equal([wait_for_exit(first, RUN_LIMIT, kept_running), wait_for_exit(second, RUN_LIMIT, kept_running)],
                [0, 0], "exit statuses")


def case_missing_bundle(session):
    session.start()
    absent = session.path("Absent.prefPane")
    check_equal(session.run(absent), 1, "exit status")
    check_equal(len(session.log_lines_containing("PreferencesHost: no pane bundle at " + absent)), 1,
                "the line about the missing bundle")


def case_code_that_does_not_load(session):
    session.start()
    broken = session.path("Broken.prefPane")
    shutil.copytree(session.pane, broken, symlinks=True)
    library = os.path.join(broken, "Contents", "MacOS", "QK6MacPrefPane.so")
    with open(library, "wb") as out:
        out.write(b"not a shared library\n")
    check_equal(session.run(broken), 1, "exit status")
    check_equal(len(session.log_lines_containing("PreferencesHost: cannot load the pane's code " + library + ": ")), 1,
                "the line about the pane's code")
    check('"%s"' % TITLE not in session.window_titles(), "a window was shown for a pane that did not load")


def case_without_a_bundle_argument(session):
    session.start()
    check_equal(session.run(), 1, "exit status")
    check(session.log_lines_containing("PreferencesHost: usage: PreferencesHost /path/to/X.prefPane"), "the usage line")


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    return e2e_support.main(CASES, (
        ("--host", dict(required=True)),
        ("--pane", dict(required=True)),
        ("--close-window", dict(required=True, help="the helper that closes a window by its title")),
    ), lambda options: Session(os.path.abspath(options.host), os.path.abspath(options.pane), options.close_window))


if __name__ == "__main__":
    sys.exit(main())
