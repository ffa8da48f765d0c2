"""What the end-to-end scripts share: checks that fail a case, bounded waiting, and the hermetic
world of one case (temporary HOME, TMPDIR and XDG folders, its own Xvfb display and session bus,
the processes it started and their logs).

The scripts import it from their own folder, which Python puts first on the module path whatever
the working directory.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

RUN_LIMIT = 60  # seconds a program run may take before the case fails
STARTUP_LIMIT = 20


class Failure(Exception):
    pass


class Skip(Exception):
    """A case that cannot run on this machine, with the reason; CTest counts it as skipped."""


SKIP_STATUS = 77

# Debian's python3-gi serves Debian's own interpreter only, whatever python3 runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"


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


def wait_for_exit(process, limit, message):
    """The process's exit status; the case fails with message if it runs longer than limit."""
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        raise Failure(message)


def check_keeps_running(process, seconds, message):
    """Fails the case with message, formatted with the exit status, if the process ends within
    seconds."""
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return
    raise Failure(message % process.returncode)


def display_accepts(number):
    """True when the X server of display :number accepts a connection on its local socket."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect("/tmp/.X11-unix/X" + number)
            return True
        except OSError:
            return False


class HermeticSession:
    """Folders below one temporary root, a display and a bus of its own, and every process it
    started, each in its own session so that stop() ends what they spawned too."""

    def __init__(self, prefix, close_window=None):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.processes = []
        self.log_files = []
        self.close_window = close_window  # the helper that closes a window by its title

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def make_folders(self, folders):
        for folder in folders:
            os.makedirs(self.path(folder), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)

    def base_env(self):
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.path("home"),
            "TMPDIR": self.path("tmp"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }

    def spawn(self, argv, **options):
        process = subprocess.Popen(argv, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def start_display(self):
        # Xvfb picks a free display itself and writes its number to the pipe once it serves it.
        read_end, write_end = os.pipe()
        log_file = open(self.path("xvfb.log"), "ab")
        self.log_files.append(log_file)
        # -noreset: a client that leaves (the probe below, the accessibility bus's launcher)
        # would otherwise have the server reset, refusing the next client meanwhile.
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x800x24"],
                   pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=log_file)
        os.close(write_end)
        with os.fdopen(read_end) as displayfd:
            number = displayfd.readline().strip()
        check(number.isdigit(), "Xvfb did not report its display")
        # Under load the display can be reported a moment before a client gets through: wait
        # until one connection is accepted, so the program under test never races the server.
        wait_for(lambda: display_accepts(number), STARTUP_LIMIT, "display :%s to accept a connection" % number)
        self.env["DISPLAY"] = ":" + number

    def start_bus(self):
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        check(address, "dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def spawn_logged(self, argv, log_name, cwd, **options):
        """Runs argv in the session's environment (unless options give env), its errors and,
        unless options take it, its output appended to the log log_name."""
        log_file = open(self.path(log_name), "ab")
        self.log_files.append(log_file)
        options.setdefault("env", self.env)
        options.setdefault("stdout", log_file)
        return self.spawn(argv, cwd=cwd, stderr=log_file, **options)

    def window_titles(self):
        """The display's window tree as xwininfo prints it, each window's title in quotes."""
        return subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True).stdout

    def close_windows_titled(self, title, what):
        """Asks the windows titled title to close, once the helper finds them on the display."""
        wait_for(lambda: subprocess.run([self.close_window, title], env=self.env).returncode == 0,
                 STARTUP_LIMIT, what)

    def read_log(self, name):
        path = self.path(name)
        if not os.path.exists(path):
            return None
        with open(path, errors="replace") as log:
            return log.read()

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
        for log_file in self.log_files:
            log_file.close()

    def dump_logs(self, names):
        for name in names:
            text = self.read_log(name)
            if text is not None:
                sys.stderr.write("---- %s\n%s" % (name, text[-6000:]))


def run_case(session, name, case):
    """Runs one case in session; the logs go to stderr when it fails, and its folders stay."""
    try:
        case(session)
    except Skip as reason:
        session.stop()
        shutil.rmtree(session.root, ignore_errors=True)
        print("SKIP %s: %s" % (name, reason))
        return SKIP_STATUS
    except Failure as failure:
        session.stop()
        session.dump_logs(["xvfb.log", *session.log_names])
        print("FAIL %s: %s" % (name, failure))
        return 1
    finally:
        session.stop()
    shutil.rmtree(session.root, ignore_errors=True)
    print("PASS " + name)
    return 0


def main(cases, arguments, make_session):
    """Runs the case named on the command line; arguments are the script's options, as
    (flag, add_argument keywords) pairs, and make_session makes the session from the parsed ones."""
    parser = argparse.ArgumentParser()
    for flag, keywords in arguments:
        parser.add_argument(flag, **keywords)
    parser.add_argument("case", choices=sorted(cases))
    options = parser.parse_args()
    return run_case(make_session(options), options.case, cases[options.case])
