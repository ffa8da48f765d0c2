#!/usr/bin/env python3
"""End-to-end cases of the preference pane inside the preferences host on the Linux backend.

Each case runs in its own temporary HOME, TMPDIR and XDG folders, on its own Xvfb display and
session bus; the system bus points at nothing, so polkit cannot be asked and the pane's lock
must stay shut.

usage: pane_e2e.py --host BUILT.app --pane BUILT.prefPane --close-window HELPER CASE
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RIGHT = "com.orvandel.QKMac-PrefPane.Authorize"
TITLE = "Quillark Preferences"
RUN_LIMIT = 60
STARTUP_LIMIT = 20


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure("%s:\n  expected %r\n  actual   %r" % (what, expected, actual))


def wait_for(predicate, limit, what):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Session:
    def __init__(self, host_bundle, pane_bundle, close_window):
        self.root = tempfile.mkdtemp(prefix="pane-e2e-")
        self.processes = []
        self.executable = os.path.join(host_bundle, "Contents", "MacOS", "PreferencesHost")
        self.pane = pane_bundle
        self.close_window = close_window
        self.log_file = None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def start(self):
        for folder in ("home", "tmp", "data", "config", "cache", "runtime"):
            os.makedirs(self.path(folder), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.path("home"),
            "TMPDIR": self.path("tmp"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + self.path("no-system-bus"),
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
                   pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as displayfd:
            number = displayfd.readline().strip()
        check(number.isdigit(), "Xvfb did not report its display")
        self.env["DISPLAY"] = ":" + number
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        check(address, "dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def spawn(self, argv, **options):
        process = subprocess.Popen(argv, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def launch(self, *arguments):
        self.log_file = open(self.path("host.log"), "ab")
        return self.spawn([self.executable, *arguments], env=self.env, cwd=self.root,
                          stdout=self.log_file, stderr=subprocess.STDOUT)

    def run(self, *arguments):
        process = self.launch(*arguments)
        try:
            return process.wait(timeout=RUN_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure("the host did not end within %d s" % RUN_LIMIT)

    def log(self):
        path = self.path("host.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as log:
            return log.read()

    def log_lines_containing(self, text):
        return [line for line in self.log().splitlines() if text in line]

    def window_titles(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True)
        return tree.stdout

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        if self.log_file:
            self.log_file.close()

    def dump_logs(self):
        sys.stderr.write("---- host.log\n%s" % self.log()[-6000:])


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
    wait_for(lambda: subprocess.run([session.close_window, TITLE], env=session.env).returncode == 0,
             STARTUP_LIMIT, "the pane's window to be asked to close")
    try:
        check_equal(process.wait(timeout=RUN_LIMIT), 0, "exit status")
    except subprocess.TimeoutExpired:
        raise Failure("the host kept running after its window was closed")


def case_a_second_host_shows_its_own_pane(session):
    # A running host cannot take in another pane, so a second launch must not hand over to it.
    session.start()
    first = session.launch(session.pane)
    wait_for(lambda: len(session.log_lines_containing("PreferencesHost: showing")) == 1, STARTUP_LIMIT,
             "the first host to show its pane")
    second = session.launch(session.pane)
    wait_for(lambda: session.window_titles().count('"%s"' % TITLE) == 2, STARTUP_LIMIT, "two pane windows")
    check(first.poll() is None and second.poll() is None, "a host ended while its window was open")
    wait_for(lambda: subprocess.run([session.close_window, TITLE], env=session.env).returncode == 0,
             STARTUP_LIMIT, "the pane windows to be asked to close")
    try:
        check_equal([first.wait(timeout=RUN_LIMIT), second.wait(timeout=RUN_LIMIT)], [0, 0], "exit statuses")
    except subprocess.TimeoutExpired:
        raise Failure("a host kept running after its window was closed")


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
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--pane", required=True)
    parser.add_argument("--close-window", required=True, help="the helper that closes a window by its title")
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    session = Session(os.path.abspath(options.host), os.path.abspath(options.pane), options.close_window)
    try:
        CASES[options.case](session)
    except Failure as failure:
        session.stop()
        session.dump_logs()
        print("FAIL %s: %s" % (options.case, failure))
        return 1
    finally:
        session.stop()
    shutil.rmtree(session.root, ignore_errors=True)
    print("PASS " + options.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
