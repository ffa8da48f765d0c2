#!/usr/bin/env python3
"""End-to-end cases of the launcher on the Linux backend.

Each case runs in its own temporary HOME, TMPDIR and XDG folders, on its own Xvfb display and
session bus, against its own stand-in of the service on 127.0.0.1; the user's default
application there is a recorder that logs what it was asked to open.

usage: launcher_e2e.py --bundle BUILT.app --standin standin.py CASE
"""
import json
import os
import plistlib
import shutil
import signal
import socket
import subprocess
import sys
import time

import e2e_support
from e2e_support import (RUN_LIMIT, STARTUP_LIMIT, SYSTEM_PYTHON, Failure, HermeticSession, Skip, check,
                         check_equal, check_keeps_running, wait_for, wait_for_exit)

HERE = os.path.dirname(os.path.abspath(__file__))
BUNDLE_ID = "com.corvella.CorvelLauncher"
RECORDER_APP_ID = "org.example.CorvelRecorder"
DOCUMENT_PORTAL = "/usr/libexec/xdg-document-portal"
PORTAL_NAME = "org.freedesktop.portal.Documents"
MEMORY_LIMIT = 400 << 20  # bytes: far above the launcher's own, far below a document read without end
IMPORT_PAGE = "Application%20Classes/AutoOpen/AutoOpen.aspx"


def session_members(session_id):
    """Processes of the session the launcher leads; what it spawns stays in it."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session_id and fields[0] != "Z":
            members.append(int(entry))
    return members


def rendered_page(text):
    """The page the stand-in's SafariInjectData answers for text."""
    escaped = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Corvella document</title></head>\n'
            "<body><h1>Corvella document</h1>\n<pre>" + escaped + "</pre></body></html>\n")


def resident_bytes(pid):
    """The resident memory of a running process; 0 once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def is_mount_point(path):
    with open("/proc/self/mounts") as mounts:
        return any(line.split()[1] == path for line in mounts)


def json_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log]


class Session(HermeticSession):
    """The hermetic world of one case: folders, display, bus, stand-in, bundle copy."""

    log_names = ("launcher.log", "standin.log", "opened.log", "portal.log")

    def __init__(self, built_bundle, standin, close_window=None):
        super().__init__("corvel-e2e-", close_window)
        self.built_bundle = built_bundle
        self.standin_script = standin

    def start(self, mode="render", recorder="exec"):
        self.make_folders(("home", "tmp", "data/applications", "data/dbus-1/services", "config", "config-dirs",
                           "sysdata/glib-2.0", "cache", "runtime", "documents"))
        # The system's MIME database tells GIO that the page file is text/html.
        os.symlink("/usr/share/mime", self.path("sysdata", "mime"))
        os.symlink("/usr/share/glib-2.0/schemas", self.path("sysdata", "glib-2.0", "schemas"))
        self.opened_log = self.path("opened.log")
        self.standin_log = self.path("standin.log")
        self.set_default_application(recorder)

        self.env = self.base_env()
        self.env["XDG_CONFIG_DIRS"] = self.path("config-dirs")
        self.env["XDG_DATA_DIRS"] = self.path("sysdata")
        self.start_display()
        self.start_bus()
        self.start_standin()
        self.make_bundle(mode)

    def set_default_application(self, recorder, desktop_keys="", applications="data/applications"):
        """Makes a recorder the default for web pages and links: "exec" is started through its
        Exec line, "dbus" is D-Bus activated and answers each Open call once it has recorded it,
        "dbus-silent" never answers, "dbus-broken" is a D-Bus service the bus cannot start,
        "missing" has an executable that does not exist.
        desktop_keys are further lines of its desktop entry; its desktop entry goes to the
        session's folder applications."""
        script = os.path.join(HERE, "record-open.py")
        exec_line = "%s %s %%u" % ("/nonexistent/recorder" if recorder == "missing" else script, self.opened_log)
        desktop_id = "corvel-recorder.desktop"
        if recorder.startswith("dbus"):
            desktop_id = RECORDER_APP_ID + ".desktop"
            desktop_keys += "DBusActivatable=true\n"
            service = "%s %s --%s %s %s" % (SYSTEM_PYTHON, script, recorder, RECORDER_APP_ID, self.opened_log)
            if recorder == "dbus-broken":
                service = "/nonexistent/recorder-service"
            with open(self.path("data/dbus-1/services", RECORDER_APP_ID + ".service"), "w") as out:
                out.write("[D-BUS Service]\nName=%s\nExec=%s\n" % (RECORDER_APP_ID, service))
        with open(self.path(applications, desktop_id), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s\n" % exec_line
                      + "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n" + desktop_keys)
        with open(self.path("config/mimeapps.list"), "w") as out:
            out.write("[Default Applications]\n" + "".join(
                "%s=%s\n" % (kind, desktop_id) for kind in ("text/html", "x-scheme-handler/http", "x-scheme-handler/https")))

    def start_standin(self):
        port_file = self.path("standin.port")
        self.release_file = self.path("release")
        self.spawn([sys.executable, self.standin_script, "--port-file", port_file, "--record", self.standin_log,
                    "--release", self.release_file],
                   stdout=subprocess.DEVNULL)
        self.port = int(wait_for(lambda: os.path.exists(port_file) and open(port_file).read().strip(),
                                 STARTUP_LIMIT, "the stand-in's port"))

    def root_url(self, mode):
        return "http://127.0.0.1:%d/%s/{0}/" % (self.port, mode)

    def make_bundle(self, mode):
        self.bundle = self.path("CorvelLauncher.app")
        shutil.copytree(self.built_bundle, self.bundle, symlinks=True)
        self.set_root_url(self.root_url(mode))
        self.executable = os.path.join(self.bundle, "Contents", "MacOS", "CorvelLauncher")

    def set_root_url(self, url):
        info_path = os.path.join(self.bundle, "Contents", "Info.plist")
        with open(info_path, "rb") as source:
            info = plistlib.load(source)
        info["Corvella_RootUrl"] = url
        with open(info_path, "wb") as out:
            plistlib.dump(info, out)

    def set_locale_default(self, value, binary):
        folder = self.path("home", "Library", "Preferences")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, BUNDLE_ID + ".plist"), "wb") as out:
            plistlib.dump({"local": value}, out, fmt=plistlib.FMT_BINARY if binary else plistlib.FMT_XML)

    def launch(self, *arguments, cwd=None):
        return self.spawn_logged([self.executable, *arguments], "launcher.log", cwd or self.path("documents"))

    def run(self, *arguments, cwd=None):
        """Runs the launcher to its end, and until everything it started (the web processes,
        the recorder) has ended too, so the records are complete."""
        process = self.launch(*arguments, cwd=cwd)
        status = wait_for_exit(process, RUN_LIMIT, "the launcher did not end within %d s" % RUN_LIMIT)
        wait_for(lambda: not session_members(process.pid), RUN_LIMIT, "the launcher's child processes to end")
        return status

    def map_state_of(self, title):
        """xwininfo's "Map State" of the window with that title, or "" when none exists."""
        info = subprocess.run(["xwininfo", "-name", title], env=self.env, capture_output=True, text=True)
        return next((line.split(":", 1)[1].strip() for line in info.stdout.splitlines()
                     if line.strip().startswith("Map State:")), "")

    def run_watching_memory(self, *arguments, limit=MEMORY_LIMIT):
        """Like run, but the case fails, and the launcher is stopped, as soon as its resident
        memory exceeds limit bytes."""
        process = self.launch(*arguments)
        deadline = time.monotonic() + RUN_LIMIT
        while process.poll() is None:
            resident = resident_bytes(process.pid)
            if resident > limit:
                os.killpg(process.pid, signal.SIGKILL)
                raise Failure("the launcher's memory grew to %d MB" % (resident >> 20))
            check(time.monotonic() < deadline, "the launcher did not end within %d s" % RUN_LIMIT)
            time.sleep(0.02)
        wait_for(lambda: not session_members(process.pid), RUN_LIMIT, "the launcher's child processes to end")
        return process.returncode

    def clear_records(self):
        """Forgets what was opened and what the stand-in saw, for the next run of a case."""
        for path in (self.opened_log, self.standin_log, self.release_file, self.page_file()):
            if os.path.exists(path):
                os.unlink(path)

    def launcher_log(self):
        return self.read_log("launcher.log") or ""

    def name_has_owner(self, name):
        """True when name is owned on the case's session bus."""
        return subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            env=self.env, capture_output=True, text=True).stdout.strip().endswith("true")

    def start_document_portal(self):
        """Runs the desktop's document portal on the case's bus; it mounts $XDG_RUNTIME_DIR/doc."""
        self.portal_mount = self.path("runtime", "doc")
        self.spawn_logged([DOCUMENT_PORTAL], "portal.log", self.root)
        wait_for(lambda: self.name_has_owner(PORTAL_NAME) and is_mount_point(self.portal_mount), STARTUP_LIMIT,
                 "the document portal on the session bus")

    def stop(self):
        super().stop()
        # A portal that could not unmount on its way out would leave the case's folder busy.
        mount = getattr(self, "portal_mount", None)
        if mount and is_mount_point(mount):
            subprocess.run(["umount", "-l", mount])

    def write_document(self, name, data):
        path = self.path("documents", name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def opened(self):
        """Every launch of the recorder, as its argument lists."""
        return json_lines(self.opened_log)

    def standin_requests(self):
        return json_lines(self.standin_log)

    def received_texts(self):
        return [bytes.fromhex(entry["received-hex"]) for entry in self.standin_requests() if "received-hex" in entry]

    def page_file(self):
        return self.path("tmp", "CorvelLaunchFile.htm")


# ---- cases -----------------------------------------------------------------------------

def check_document_opened(session, data, locale="uk", mode="render", text=None):
    """The page file holds the stand-in's answer for the text (the document's bytes as UTF-8
    unless text says otherwise), and only it was opened."""
    text = data.decode("utf-8") if text is None else text
    page = session.page_file()
    check(os.path.exists(page), "no page file at " + page)
    with open(page, encoding="utf-8") as source:
        check_equal(source.read(), rendered_page(text), "page file")
    check_equal(session.opened(), [[page]], "what the default application was asked to open")
    check_equal(session.received_texts(), [text.encode("utf-8")], "text that reached the page")
    check_equal(session.standin_requests()[0]["path"], "/%s/%s/%s" % (mode, locale, IMPORT_PAGE), "import page request")


def check_forwarded(session, argument, data, cwd):
    """A first instance, started without a request, hands off the document that a second launch
    from cwd forwards to it as argument."""
    first = session.launch()
    wait_for(lambda: session.name_has_owner(BUNDLE_ID), STARTUP_LIMIT, "the first instance on the session bus")
    check_equal(session.run(argument, cwd=cwd), 0, "exit status of the second launch")
    check_equal(wait_for_exit(first, RUN_LIMIT, "the first instance did not handle the forwarded %r" % argument), 0,
                "exit status of the first instance")
    wait_for(lambda: not session_members(first.pid), RUN_LIMIT, "the first instance's child processes to end")
    check_document_opened(session, data)


def case_document(session):
    session.start()
    data = "Quarterly plan\nItem <one> & \"two\"\n".encode("utf-8")
    document = session.write_document("plan.corvella", data)
    check_equal(session.run(document), 0, "exit status")
    check_document_opened(session, data)


def case_relative_document(session):
    # A relative path is taken against the launcher's current folder.
    session.start()
    data = b"relative\n"
    session.write_document("relative.corvella", data)
    check_equal(session.run("relative.corvella"), 0, "exit status")
    check_document_opened(session, data)


SPECIAL_TEXT = ("quotes \" ' ` backslash \\ </script><script>alert(1)</script> "
                "\u2028\u2029 beyond the BMP \U0001F600\U00010348 end")

# (document name, its bytes, the text the page must receive: None for the bytes as UTF-8)
SPECIAL_DOCUMENTS = (
    ("special.corvella", ("NUL\x00 " + SPECIAL_TEXT).encode("utf-8"), None),
    ("without-nul.corvella", SPECIAL_TEXT.encode("utf-8"), None),
    ("latin-1.corvella", b"caf\xe9 \x80\xff \"</script>", "caf\xe9 \x80\xff \"</script>"),
    ("utf-16.corvella", b"\xff\xfe" + "x\U0001F600\u2028\x00y".encode("utf-16-le"), "x\U0001F600\u2028\x00y"),
    ("utf-16-lone-surrogate.corvella", b"\xff\xfe" + b"a\x00\x00\xd8b\x00", "a\ufffdb"),
)


def case_special_characters(session):
    # Every character reaches the page and the page file unchanged, whichever way the text
    # travels (with NUL or without) and whatever encoding the document has.
    session.start()
    for name, data, text in SPECIAL_DOCUMENTS:
        session.clear_records()
        document = session.write_document(name, data)
        check_equal(session.run(document), 0, "exit status for " + name)
        try:
            check_document_opened(session, data, text=text)
        except e2e_support.Failure as failure:
            raise e2e_support.Failure("%s: %s" % (name, failure))


def case_start_page(session):
    session.start()
    check_equal(session.run("123"), 0, "exit status")
    check_equal(session.opened(), [["http://127.0.0.1:%d/render/uk/ThemedPlanner.aspx" % session.port]],
                "what the default application was asked to open")
    check(not os.path.exists(session.page_file()), "a page file was written for the start page")


def case_neither(session):
    session.start()
    check_equal(session.run("/nonexistent/document.corvella"), 0, "exit status")
    check_equal(session.opened(), [], "what the default application was asked to open")
    check_equal(session.standin_requests(), [], "requests to the service")


def case_locale_default(session):
    # "local" in the defaults file, XML or binary, reaches both URLs.
    session.start()
    session.set_locale_default("fr", binary=False)
    check_equal(session.run("123"), 0, "exit status of the start page")
    check_equal(session.opened(), [["http://127.0.0.1:%d/render/fr/ThemedPlanner.aspx" % session.port]],
                "start page URL")
    os.unlink(session.opened_log)
    session.set_locale_default("de", binary=True)
    data = b"locale\n"
    check_equal(session.run(session.write_document("locale.corvella", data)), 0, "exit status of the document")
    check_document_opened(session, data, locale="de")


def case_inner_frames(session):
    # The first finished frame acts, once; the others are ignored.
    session.start("frames")
    data = b"framed document\n"
    check_equal(session.run(session.write_document("framed.corvella", data)), 0, "exit status")
    check_document_opened(session, data, mode="frames")
    inner = [entry["path"] for entry in session.standin_requests() if "/inner.html" in entry["path"]]
    check_equal(len(inner), 2, "inner frames loaded")


def case_undefined_answer(session):
    session.start("undefined")
    data = b"nothing to show\n"
    check_equal(session.run(session.write_document("undefined.corvella", data)), 0, "exit status")
    check_equal(session.received_texts(), [data], "text that reached the page")
    check_equal(session.opened(), [], "what the default application was asked to open")
    check(not os.path.exists(session.page_file()), "a page file was written for an undefined answer")


def case_never_finishes(session):
    session.start("never")
    process = session.launch(session.write_document("waiting.corvella", b"waiting\n"))
    wait_for(lambda: any(IMPORT_PAGE in entry["path"] for entry in session.standin_requests()),
             STARTUP_LIMIT, "the import page request")
    check_keeps_running(process, 3, "the launcher ended (status %d) while the page was still loading")
    check_equal(session.opened(), [], "what the default application was asked to open")


def case_failed_load_reports_nothing(session):
    # WebKit says "finished" after a failed load too; the launcher must not take it as a page.
    session.start()
    with socket.socket() as unused:
        unused.bind(("127.0.0.1", 0))  # bound, never listening: connections are refused
        session.set_root_url("http://127.0.0.1:%d/render/{0}/" % unused.getsockname()[1])
        process = session.launch(session.write_document("unreachable.corvella", b"unreachable\n"))
        wait_for(lambda: b"failed" in open(session.path("launcher.log"), "rb").read(), STARTUP_LIMIT,
                 "the launcher to log the failed load")
        check_keeps_running(process, 3, "the launcher ended (status %d) after the load failed")
    check_equal(session.opened(), [], "what the default application was asked to open")
    check(not os.path.exists(session.page_file()), "a page file was written for a failed load")


def case_second_launch_forwards(session):
    # The first instance keeps running without a request; a second launch from another folder
    # hands it a relative path, which the first resolves against the second's folder.
    session.start()
    elsewhere = session.path("elsewhere")
    os.makedirs(elsewhere)
    data = b"forwarded\n"
    with open(os.path.join(elsewhere, "forwarded.corvella"), "wb") as out:
        out.write(data)
    check_forwarded(session, "forwarded.corvella", data, elsewhere)


def case_without_bus_each_launch_is_its_own(session):
    # No session bus: a second launch does the work itself, and the first, started without a
    # request, keeps running with nothing to show.
    session.start()
    session.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + session.path("no-bus-here")
    first = session.launch()
    data = b"on its own\n"
    check_equal(session.run(session.write_document("own.corvella", data)), 0, "exit status of the second launch")
    check_document_opened(session, data)
    check(first.poll() is None, "the first launch ended, though it had no request")


def case_closing_the_window_ends_the_program(session):
    # Nothing else lets a user quit a program that shows nothing once its window is gone.
    session.start("never")
    process = session.launch(session.write_document("closing.corvella", b"closing\n"))
    session.close_windows_titled("Corvella", "the launcher's window to be asked to close")
    check_equal(wait_for_exit(process, RUN_LIMIT, "the launcher kept running after its last window was closed"), 0,
                "exit status")
    check_equal(session.opened(), [], "what the default application was asked to open")


def case_dbus_activated_default_application(session):
    # Such an application has only been sent its Open call when the launcher quits; the
    # launcher waits for the answer, so nothing is lost on the way out, run after run.
    session.start(recorder="dbus")
    start_page = "http://127.0.0.1:%d/render/uk/ThemedPlanner.aspx" % session.port
    for run in range(5):
        session.clear_records()
        data = ("run %d\n" % run).encode("utf-8")
        check_equal(session.run(session.write_document("plan.corvella", data)), 0, "exit status of run %d" % run)
        check_document_opened(session, data)
        session.clear_records()
        check_equal(session.run("123"), 0, "exit status of start page run %d" % run)
        check_equal(session.opened(), [[start_page]], "what the default application opened in start page run %d" % run)


def case_open_never_answered_ends_after_the_bound(session):
    # An application that takes the Open call and never answers does not keep the launcher.
    session.start(recorder="dbus-silent")
    process = session.launch(session.write_document("plan.corvella", b"unanswered\n"))
    wait_for(session.opened, STARTUP_LIMIT, "the Open call to reach the default application")
    # The hand-off is over for the user: the window goes while the launcher waits.
    check("IsViewable" not in session.map_state_of("Corvella"), "the launcher's window still shows while it waits")
    check_equal(wait_for_exit(process, RUN_LIMIT, "the launcher did not end"), 0, "exit status")
    page = session.page_file()
    check_equal(session.opened(), [["file://" + page]], "what the default application was sent")
    waited = [line for line in session.launcher_log().splitlines() if "confirmed the open" in line]
    check_equal(len(waited), 1, "log lines about the open that was not answered")
    check(page in waited[0] and "10 s" in waited[0], "the log line names the page file and the bound: " + waited[0])


def case_failed_open_is_logged(session):
    # Whether GIO finds no usable application at once or the bus cannot start the one it
    # found, one line names the page file, and the launcher ends as usual.
    session.start()
    document = session.write_document("plan.corvella", b"no opener\n")
    for recorder, reason in (("missing", "No application"), ("dbus-broken", RECORDER_APP_ID)):
        session.clear_records()
        session.set_default_application(recorder)
        logged_before = len(session.launcher_log())
        check_equal(session.run(document), 0, "exit status with the %s recorder" % recorder)
        failed = [line for line in session.launcher_log()[logged_before:].splitlines() if "cannot open" in line]
        check_equal(len(failed), 1, "log lines about the failed open with the %s recorder" % recorder)
        check(session.page_file() in failed[0] and reason in failed[0], "the log line: " + failed[0])


def case_documents_that_are_not_regular_files(session):
    # Neither a FIFO nor a device is read: the function is called with no argument at once,
    # and a device such as /dev/zero is not read without end.
    session.start()
    fifo = session.path("documents", "pipe.corvella")
    os.mkfifo(fifo)
    for document in (fifo, "/dev/zero"):
        session.clear_records()
        check_equal(session.run_watching_memory(document), 0, "exit status for " + document)
        reports = [entry["arguments"] for entry in session.standin_requests() if "received-hex" in entry]
        check_equal(reports, [0], "arguments SafariInjectData was called with, for " + document)
        with open(session.page_file(), encoding="utf-8") as page:
            check_equal(page.read(), rendered_page("undefined"), "page file for " + document)
        check_equal(session.opened(), [[session.page_file()]], "what was opened for " + document)


def case_nothing_cuts_into_the_hand_off(session):
    # While the page's function runs, neither another request nor a window close ends the
    # launcher: the document's page is written and opened, and then the launcher ends.
    session.start("held")
    data = b"held document\n"
    document = session.write_document("held.corvella", data)
    interruptions = (
        ("the start page request", lambda: check_equal(session.run("123"), 0, "exit status of the second launch")),
        ("a missing document", lambda: check_equal(session.run("/nonexistent/other.corvella"), 0,
                                                   "exit status of the second launch")),
        ("a window close", lambda: session.close_windows_titled("Corvella", "the launcher's window to be closed")),
    )
    for what, interrupt in interruptions:
        session.clear_records()
        first = session.launch(document)
        wait_for(lambda: session.received_texts(), STARTUP_LIMIT, "the page's function to start")
        interrupt()
        check(first.poll() is None, "the launcher ended (status %s) on %s while the page's function ran"
              % (first.returncode, what))
        open(session.release_file, "w").close()
        check_equal(wait_for_exit(first, RUN_LIMIT, "the launcher did not end after the page answered"), 0,
                    "exit status after " + what)
        wait_for(lambda: not session_members(first.pid), RUN_LIMIT, "the launcher's child processes to end")
        check_document_opened(session, data, mode="held")


def case_documents_named_like_options(session):
    # Every argument is a request, whatever it looks like: also for a forwarded launch.
    session.start()
    for name in ("--", "--gapplication-service", "--gapplication-service=1"):
        session.clear_records()
        data = ("named %s\n" % name).encode("utf-8")
        session.write_document(name, data)
        check_equal(session.run(name), 0, "exit status for " + name)
        check_document_opened(session, data)
    session.clear_records()
    data = b"forwarded option-like name\n"
    session.write_document("--", data)
    check_forwarded(session, "--", data, session.path("documents"))


def case_numeric_locale(session):
    # A number under "local" counts as its string value, in either form of the defaults file.
    session.start()
    for value, binary, text in ((7, True, "7"), (2.5, False, "2.5")):
        session.clear_records()
        session.set_locale_default(value, binary=binary)
        check_equal(session.run("123"), 0, "exit status for %r" % value)
        check_equal(session.opened(), [["http://127.0.0.1:%d/render/%s/ThemedPlanner.aspx" % (session.port, text)]],
                    "start page URL for %r" % value)


def case_answer_of_a_gibibyte_arrives_whole(session):
    # The answer comes back from the page in pieces, so even a text of 1 GiB is read back and
    # handed off instead of being lost.
    session.start("huge")
    check_equal(session.run(session.write_document("huge.corvella", b"huge\n")), 0, "exit status")
    unread = [line for line in session.launcher_log().splitlines() if "could not be read" in line]
    check_equal(unread, [], "log lines about the answer")
    size = 1 << 30
    check_equal(os.path.getsize(session.page_file()), size, "page file size")
    with open(session.page_file(), "rb") as page:
        head = page.read(4096)
        page.seek(size - 4096)
        tail = page.read()
    check(head == b"x" * 4096 and tail == b"x" * 4096, "the page file holds the answer")
    check_equal(session.opened(), [[session.page_file()]], "what the default application was asked to open")
    os.remove(session.page_file())


def case_confined_default_application_reads_the_page_through_the_portal(session):
    # A snap or a Flatpak sees neither our temporary folder nor the rest of $XDG_RUNTIME_DIR:
    # it gets the page file through the document portal, readable with its own app id.
    if not os.path.exists("/dev/fuse"):
        raise Skip("/dev/fuse is missing, so the document portal cannot run here")
    session.start()
    document = session.write_document("confined.corvella", b"")
    page = session.page_file()
    confined = (("X-SnapInstanceName=corvel-recorder", "snap.corvel-recorder"),
                ("X-Flatpak=org.example.CorvelRecorder", "org.example.CorvelRecorder"))

    # A portal that cannot be started: one log line, and the page file where it lies.
    with open(session.path("data/dbus-1/services", PORTAL_NAME + ".service"), "w") as out:
        out.write("[D-BUS Service]\nName=%s\nExec=/nonexistent/document-portal\n" % PORTAL_NAME)
    session.set_default_application("exec", confined[0][0] + "\n")
    logged_before = len(session.launcher_log())
    check_equal(session.run(document), 0, "exit status without a working portal")
    check_equal(session.opened(), [[page]], "what was opened without a working portal")
    failed = [line for line in session.launcher_log()[logged_before:].splitlines() if "document portal" in line]
    check_equal(len(failed), 1, "log lines about the failed export")
    check(page in failed[0] and confined[0][1] in failed[0], "the log line: " + failed[0])

    session.start_document_portal()
    for key, app_id in confined:
        session.set_default_application("exec", key + "\n")
        # Twice: a later page replaces the earlier one, and reaches the application all the same.
        for run in range(2):
            session.clear_records()
            data = ("%s, run %d\n" % (app_id, run)).encode("utf-8")
            with open(document, "wb") as out:
                out.write(data)
            check_equal(session.run(document), 0, "exit status for %s" % app_id)
            opened = session.opened()
            check(len(opened) == 1 and len(opened[0]) == 1, "one path was opened for %s: %r" % (app_id, opened))
            exported = opened[0][0]
            check(exported.startswith(session.portal_mount + "/") and exported.endswith("/CorvelLaunchFile.htm"),
                  "the path opened for %s is below the portal's mount point: %s" % (app_id, exported))
            document_id = os.path.relpath(exported, session.portal_mount).split("/")[0]
            # What the application itself may read, and the page file, which stays in place.
            seen_by_application = os.path.join(session.portal_mount, "by-app", app_id, document_id,
                                               "CorvelLaunchFile.htm")
            for path in (exported, seen_by_application, page):
                with open(path, encoding="utf-8") as source:
                    check_equal(source.read(), rendered_page(data.decode("utf-8")), "page at " + path)

    # An unconfined application gets the page file where it lies, portal or not.
    session.set_default_application("exec")
    session.clear_records()
    data = b"unconfined\n"
    with open(document, "wb") as out:
        out.write(data)
    check_equal(session.run(document), 0, "exit status for the unconfined application")
    check_document_opened(session, data)


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    return e2e_support.main(CASES, (
        ("--bundle", dict(required=True)),
        ("--standin", dict(required=True)),
        ("--close-window", dict(help="the helper that closes a window by its title")),
    ), lambda options: Session(os.path.abspath(options.bundle), os.path.abspath(options.standin),
                               options.close_window))


if __name__ == "__main__":
    sys.exit(main())
