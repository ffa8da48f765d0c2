#!/usr/bin/env python3
"""End-to-end cases of the pane on a real desktop: the preferences host with the built pane on
the Linux backend, a real polkitd answering for its lock, stand-in Quillarks running, and the
window read and pressed through the accessibility tree (AT-SPI) as a user would use it.

Each case runs alone in a mount and pid namespace of its own (so its pane sees only the case's
Quillarks, and polkit's folders are changed only there), with its own temporary HOME, TMPDIR and
XDG folders, Xvfb display, session bus (which starts the accessibility bus) and private system
bus with polkitd. Without root, or where namespaces cannot be made, a case is skipped.

usage: pane_desktop_e2e.py --host BUILT.app --pane BUILT.prefPane --quillark STANDIN.app
                           --policy POLICY --driver atspi_driver.py CASE
"""
import json
import os
import select
import shutil
import subprocess
import sys
import time

import e2e_support
import private_polkit
from e2e_support import STARTUP_LIMIT, SYSTEM_PYTHON, HermeticSession, check, check_equal, wait_for

SKIPPED = 77  # what CTest takes for a skipped case
INSIDE = "PANE_DESKTOP_E2E_NAMESPACE"  # set once the script runs in its own namespaces
NOBODY = 65534

TITLE = "Quillark Preferences"
APPLICATION = "PreferencesHost"
LOCKED, UNLOCKED = "Unlock", "Lock"
USER_DATA, PREFERENCES, FACTORY = "Remove User Data", "Remove User Preferences", "Restore Factory Settings"
RESTORE_BUTTONS = (USER_DATA, PREFERENCES, FACTORY)
CANCEL, CLOSE_AND_CONTINUE = "Cancel", "Close & Continue"
SHEET_TEXTS = ("Quillark is currently running. Do you want to close the application?",
               "The application will restart after the Preferences have been restored")

STORES = ("PairwordDataStore.sqlite", "ActionwordDataStore.sqlite", "ClipcaseDataStore.sqlite", "DeedLog.txt",
          "UserGuess.txt", "SoundSpellUser.dat", "ovUserDictionary.txt", "userRespells.txt")
FOLDER = "Library/Preferences/Quillark"
DOMAIN = "Library/Preferences/com.orvandel.Quillark.plist"
# Quillark's files at several depths, and files of the same names that are not its stores.
PREFERENCE_FILES = (
    [FOLDER + "/" + name for name in STORES]
    + [FOLDER + "/Backup/2024/" + STORES[0], FOLDER + "/Backup/2024/deep/er/" + STORES[7], FOLDER + "/Backup/notes.txt",
       FOLDER + "/UserSettingsStore.sqlite", FOLDER + "/Notes.txt",
       "Library/Preferences/DeedLog.txt", DOMAIN, "Library/Preferences/com.example.Other.plist"])
STORE_FILES = {path for path in PREFERENCE_FILES if path.startswith(FOLDER + "/") and os.path.basename(path) in STORES}
DOMAIN_PLIST = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>theme</key>'
                '<string>dark</string></dict></plist>\n')

# Said no to for the unprivileged user by a rule, whatever the action's defaults would say.
REFUSING_RULE = """polkit.addRule(function(action, subject) {
    if (action.id == "com.orvandel.QKMac-PrefPane.Authorize" && subject.user == "nobody")
        return polkit.Result.NO;
});
"""


class Desktop:
    """The accessibility driver of a session: snapshots of the host's windows, and presses."""

    def __init__(self, session):
        self.process = session.spawn_as_user([SYSTEM_PYTHON, session.driver], "driver.log",
                                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def ask(self, request):
        self.process.stdin.write((json.dumps(request) + "\n").encode())
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], STARTUP_LIMIT)
        check(ready, "the accessibility driver did not answer %r" % request)
        line = self.process.stdout.readline()
        check(line, "the accessibility driver ended")
        return json.loads(line)

    def windows(self):
        return self.ask({"snapshot": APPLICATION}).get("windows", [])

    def press(self, button, window=None):
        answer = self.ask({"press": APPLICATION, "window": window, "button": button})
        check(answer.get("pressed"), "pressing %r: %s" % (button, answer.get("error")))


def buttons_of(window):
    return {control["name"]: control for control in window["controls"] if control["role"] == "push button"}


class Session(HermeticSession):
    log_names = ("host.log", "polkitd.log", "driver.log", "session-bus.log", "quillark.log")

    def __init__(self, options):
        super().__init__("pane-desktop-e2e-")
        self.options = options
        # What the session's user runs is copied into the case's folder: the build tree may lie
        # where that user cannot reach it (below /root, say).
        self.host_bundle = self.path("Programs", "PreferencesHost.app")
        self.executable = os.path.join(self.host_bundle, "Contents", "MacOS", "PreferencesHost")
        self.pane = self.path("Programs", "QK6MacPrefPane.prefPane")
        self.driver = self.path("Programs", os.path.basename(options.driver))
        self.bundle = self.path("Applications", "Quillark.app")
        self.quillark = os.path.join(self.bundle, "Contents", "MacOS", "Quillark")
        self.as_user = {}
        self.desktop = None
        self.host = None

    # ---- the world of the case ------------------------------------------------------------

    def start(self, unprivileged=False, rules=None):
        self.make_folders(("home", "tmp", "data", "config", "cache", "runtime", "Applications", "Programs"))
        os.chmod(self.root, 0o755)  # polkitd's own user reaches the system bus socket here
        shutil.copytree(self.options.quillark, self.bundle, symlinks=True)
        shutil.copytree(self.options.host, self.host_bundle, symlinks=True)
        shutil.copytree(self.options.pane, self.pane, symlinks=True)
        shutil.copy(self.options.driver, self.driver)
        for path in PREFERENCE_FILES:
            self.write_home_file(path, DOMAIN_PLIST if path.endswith(".plist") else "data of " + path)
        self.env = self.base_env()
        del self.env["NO_AT_BRIDGE"]  # the accessibility tree is what the case reads
        private_polkit.start(self, self.options.policy, rules)
        if unprivileged:
            for folder in ("home", "tmp", "data", "config", "cache", "runtime"):
                subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), self.path(folder)], check=True)
            self.as_user = {"user": NOBODY, "group": NOBODY, "extra_groups": []}
        self.start_display()
        bus = self.spawn_as_user(["dbus-daemon", "--session", "--nofork", "--print-address=1"], "session-bus.log",
                                 stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        check(address, "dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.desktop = Desktop(self)

    def spawn_as_user(self, argv, log_name, **options):
        """Runs argv as the session's user in the session's environment, its errors (and its
        output, unless options take it) appended to the log log_name."""
        return self.spawn_logged(argv, log_name, self.path("home"), **self.as_user, **options)

    def write_home_file(self, relative, text):
        path = self.path("home", relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)

    def home_files(self):
        found = set()
        for folder, _, files in os.walk(self.path("home")):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.path("home")))
        return found

    def show_pane(self):
        """Starts the host with the pane; gives the pane's window once its lock can be used."""
        self.host = self.spawn_as_user([self.executable, self.pane], "host.log")

        def shown():
            check(self.host.poll() is None, "the host ended with status %s" % self.host.returncode)
            return self.pane_window(lambda window: buttons_of(window).get(LOCKED, {}).get("sensitive"))
        return wait_for(shown, STARTUP_LIMIT, "the pane's window with a lock that can be pressed")

    def pane_window(self, condition=lambda window: True):
        for window in self.desktop.windows():
            if window["name"] == TITLE and window["showing"] and condition(window):
                return window
        return None

    def sheet(self):
        for window in self.desktop.windows():
            names = set(buttons_of(window))
            if window["showing"] and {CANCEL, CLOSE_AND_CONTINUE} <= names:
                return window
        return None

    def restore_buttons_enabled(self, window):
        found = buttons_of(window)
        return [found[name]["sensitive"] for name in RESTORE_BUTTONS]

    def unlock(self):
        self.desktop.press(LOCKED, TITLE)
        return wait_for(lambda: self.pane_window(lambda window: all(self.restore_buttons_enabled(window))
                                                 and UNLOCKED in buttons_of(window)),
                        STARTUP_LIMIT, "the lock to open and the restore buttons to be enabled")

    def restore(self, button):
        self.desktop.press(button, TITLE)

    def request_restore(self, button, *quillarks):
        """Starts the case with a stand-in Quillark for each map of variables in quillarks,
        shows the pane, unlocks it and presses button. Gives the files below HOME before the
        press and the Quillarks' pids."""
        self.start()
        running = [self.start_quillark(**variables) for variables in quillarks]
        self.show_pane()
        self.unlock()
        before = self.home_files()
        self.restore(button)
        return before, running

    def answer_sheet(self, button):
        wait_for(self.sheet, STARTUP_LIMIT, "the close-host sheet")
        self.desktop.press(button)
        wait_for(lambda: self.sheet() is None, STARTUP_LIMIT, "the sheet to close")

    # ---- Quillarks ------------------------------------------------------------------------

    def start_quillark(self, **variables):
        env = dict(self.env, **variables)
        process = self.spawn_as_user([self.quillark], "quillark.log", env=env, stdin=subprocess.DEVNULL)
        wait_for(lambda: process.pid in self.quillarks(), STARTUP_LIMIT, "the stand-in Quillark to run")
        return process.pid

    def quillark_processes(self):
        """{pid: parent} of the processes (zombies left out) that run the case's Quillark."""
        found = {}
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/exe" % name) != self.quillark:
                    continue
                with open("/proc/%s/stat" % name) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[0] not in ("Z", "X"):
                found[int(name)] = int(fields[1])
        return found

    def quillarks(self):
        """The running Quillarks: their main processes, not the workers they forked."""
        processes = self.quillark_processes()
        return sorted(pid for pid, parent in processes.items() if parent not in processes)

    def pane_lines(self):
        """The pane's log lines, without the log's prefix; the terminate line's second line
        (the URL) comes on its own."""
        lines = []
        for line in (self.read_log("host.log") or "").splitlines():
            text = line.split("] ", 1)[-1]
            if text.startswith(("QK6PrefPane: ", "application url: ")) or line.startswith(" file://"):
                lines.append(text)
        return lines

    def holds_for(self, seconds, condition, what):
        """Fails unless condition stays true for seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            check(condition(), what)
            time.sleep(0.1)


def bundle_url(session):
    return "file://" + session.bundle + "/"


def check_locked(session, window, what):
    found = buttons_of(window)
    check(LOCKED in found and UNLOCKED not in found, "%s: the lock is not shut: %s" % (what, sorted(found)))
    check_equal(session.restore_buttons_enabled(window), [False, False, False], what + ": restore buttons enabled")


def places(window):
    return {name: (control["x"], control["y"]) for name, control in buttons_of(window).items() if name in RESTORE_BUTTONS}


# ---- cases -----------------------------------------------------------------------------

def case_starts_locked_with_a_caption_below_each_button(session):
    # Root, whom polkit authorizes without asking: the lock still waits for the user.
    session.start()
    window = session.show_pane()
    check_locked(session, window, "after loading")
    session.holds_for(1.5, lambda: session.restore_buttons_enabled(session.pane_window()) == [False, False, False],
                      "the restore buttons became enabled without a press on the lock")
    check("AuthorizationView:" not in (session.read_log("host.log") or ""), "the lock could not ask polkit")

    controls = window["controls"]
    captions = {}
    for name in RESTORE_BUTTONS:
        at = next(index for index, control in enumerate(controls) if control["name"] == name)
        check(at + 1 < len(controls) and controls[at + 1]["role"] == "label", "no caption after %r" % name)
        caption = controls[at + 1]
        check(caption["showing"] and caption["y"] > controls[at]["y"], "the caption of %r is not below it" % name)
        captions[name] = caption["name"]
    for name, words in ((USER_DATA, "user data stores"), (PREFERENCES, "preference store"),
                        (FACTORY, "whole preferences folder")):
        check(words in captions[name], "the caption of %r does not say %r: %r" % (name, words, captions[name]))


def case_the_lock_opens_on_a_press_and_closes_again(session):
    session.start()
    locked = session.show_pane()
    unlocked = session.unlock()
    check_equal(places(unlocked), places(locked), "places of the restore buttons once unlocked")
    session.desktop.press(UNLOCKED, TITLE)
    locked_again = wait_for(lambda: session.pane_window(lambda window: LOCKED in buttons_of(window)),
                            STARTUP_LIMIT, "the lock to close")
    check_locked(session, locked_again, "after locking")
    check_equal(places(locked_again), places(locked), "places of the restore buttons once locked again")
    # And it opens again.
    session.unlock()


def case_user_data_with_quillark_not_running(session):
    before, _ = session.request_restore(USER_DATA)
    wait_for(lambda: not (session.home_files() & STORE_FILES), STARTUP_LIMIT, "the user data stores to go")
    check_equal(session.home_files(), before - STORE_FILES, "files left")
    session.holds_for(1, lambda: not session.quillarks() and session.sheet() is None,
                      "a Quillark was started or a sheet shown")
    check_equal(session.pane_lines(), [], "pane log lines")


def case_close_and_continue_restarts_one_quillark(session):
    before, (first,) = session.request_restore(USER_DATA, {})
    sheet = wait_for(session.sheet, STARTUP_LIMIT, "the close-host sheet")
    # Read out as a warning.
    check_equal((sheet["role"], sheet["name"]), ("alert", "Warning"), "the sheet's role and name")
    texts = [control["name"] for control in sheet["controls"] if control["role"] == "label"]
    for text in SHEET_TEXTS:
        check(text in texts, "the sheet does not say %r: %r" % (text, texts))
    check_equal(session.home_files(), before, "files while the sheet is up")

    session.answer_sheet(CLOSE_AND_CONTINUE)
    wait_for(lambda: "application url: " + bundle_url(session) in session.pane_lines(), STARTUP_LIMIT,
             "the relaunch")
    check_equal(session.home_files(), before - STORE_FILES, "files left")
    check_equal(session.pane_lines(), [
        "QK6PrefPane: Attempting to terminate application with URL: ", " " + bundle_url(session),
        "QK6PrefPane: Closing Alert Sheet", "QK6PrefPane: QK6Mac Terminated", "application url: " + bundle_url(session)],
        "pane log lines")
    relaunched = wait_for(session.quillarks, STARTUP_LIMIT, "the relaunched Quillark")
    check(first not in relaunched, "the first Quillark still runs")
    session.holds_for(1, lambda: len(session.quillarks()) == 1, "not exactly one Quillark runs after the restore")


def case_cancel_removes_nothing(session):
    before, (running,) = session.request_restore(USER_DATA, {})
    session.answer_sheet(CANCEL)
    session.holds_for(1, lambda: session.home_files() == before and session.quillarks() == [running],
                      "a file went or the Quillark ended after Cancel")
    check_equal(session.pane_lines(), ["QK6PrefPane: Closing Alert Sheet"], "pane log lines")


def case_workers_coming_and_going_are_not_quillarks_end(session):
    workers = session.path("tmp", "workers")
    before, (running,) = session.request_restore(USER_DATA, {"QUILLARK_STANDIN_WORKERS": workers})
    wait_for(session.sheet, STARTUP_LIMIT, "the close-host sheet")

    def forked():
        with open(workers) as log:
            return len(log.readlines())
    started = forked()
    session.holds_for(2, lambda: session.home_files() == before and session.quillarks() == [running],
                      "a worker's end was taken for Quillark's")
    check(forked() >= started + 10, "the stand-in forked too few workers to show anything")
    check("QK6PrefPane: QK6Mac Terminated" not in session.pane_lines(), "the pane took Quillark for ended")
    session.answer_sheet(CANCEL)
    check_equal(session.home_files(), before, "files after Cancel")


def case_two_quillarks_leave_no_third(session):
    before, (first, second) = session.request_restore(USER_DATA, {}, {})
    # The first is the one asked to quit; the relaunch then finds the second running.
    session.answer_sheet(CLOSE_AND_CONTINUE)
    wait_for(lambda: "application url: " + bundle_url(session) in session.pane_lines(), STARTUP_LIMIT,
             "the relaunch")
    check_equal(session.home_files(), before - STORE_FILES, "files left")
    session.holds_for(1, lambda: session.quillarks() == [second], "not exactly the second Quillark runs")
    check(first not in session.quillark_processes(), "the first Quillark still runs")


def case_factory_state(session):
    before, _ = session.request_restore(FACTORY)
    gone = {path for path in before if path.startswith(FOLDER + "/")} | {DOMAIN}
    wait_for(lambda: not (session.home_files() & gone), STARTUP_LIMIT, "the preferences folder and the domain to go")
    check_equal(session.home_files(), before - gone, "files left")
    check(not os.path.exists(session.path("home", FOLDER)), "the preferences folder is still there")
    session.holds_for(1, lambda: not session.quillarks(), "a Quillark was started")


def case_an_unprivileged_user_is_refused(session):
    session.start(unprivileged=True, rules={"10-refuse-nobody.rules": REFUSING_RULE})
    window = session.show_pane()
    check_locked(session, window, "after loading")
    session.desktop.press(LOCKED, TITLE)
    refused = wait_for(lambda: session.pane_window(
        lambda window: "Not unlocked" in (buttons_of(window).get(LOCKED, {}).get("description") or "")),
        STARTUP_LIMIT, "polkit's refusal on the lock")
    check_locked(session, refused, "after polkit said no")
    session.holds_for(1, lambda: session.restore_buttons_enabled(session.pane_window()) == [False, False, False],
                      "the restore buttons became enabled")
    check_equal(session.home_files(), set(PREFERENCE_FILES), "files")


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}
OPTIONS = (
    ("--host", dict(required=True)),
    ("--pane", dict(required=True)),
    ("--quillark", dict(required=True, help="the stand-in Quillark.app")),
    ("--policy", dict(required=True, help="the pane's polkit policy")),
    ("--driver", dict(required=True, help="atspi_driver.py")),
)


def cannot_run():
    """Why the cases cannot run here, or None."""
    if os.geteuid() != 0:
        return "needs root, for namespaces, bind mounts and polkitd"
    probe = subprocess.run(["unshare", "--mount", "--pid", "--fork", "--mount-proc", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        return "cannot make mount and pid namespaces: " + probe.stderr.strip()
    return None


def main():
    if os.environ.get(INSIDE) == "1":
        return e2e_support.main(CASES, OPTIONS, Session)
    reason = cannot_run()
    if reason:
        print("SKIP: " + reason)
        return SKIPPED
    # The case runs as the first process of new mount and pid namespaces: whatever it leaves
    # running ends with it, and the mounts it makes are seen by nobody else.
    return subprocess.run(["unshare", "--mount", "--pid", "--fork", "--mount-proc", "--propagation", "private",
                           "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                          env=dict(os.environ, **{INSIDE: "1"})).returncode


if __name__ == "__main__":
    sys.exit(main())
