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
import socket
import subprocess
import sys

import e2e_support
from e2e_support import (RUN_LIMIT, STARTUP_LIMIT, HermeticSession, check, check_equal, check_keeps_running,
                         wait_for, wait_for_exit)

HERE = os.path.dirname(os.path.abspath(__file__))
BUNDLE_ID = "com.corvella.CorvelLauncher"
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


def json_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log]


class Session(HermeticSession):
    """The hermetic world of one case: folders, display, bus, stand-in, bundle copy."""

    log_names = ("launcher.log", "standin.log", "opened.log")

    def __init__(self, built_bundle, standin, close_window=None):
        super().__init__("corvel-e2e-", close_window)
        self.built_bundle = built_bundle
        self.standin_script = standin

    def start(self, mode="render"):
        self.make_folders(("home", "tmp", "data/applications", "config", "config-dirs", "sysdata/glib-2.0",
                           "cache", "runtime", "documents"))
        # The system's MIME database tells GIO that the page file is text/html.
        os.symlink("/usr/share/mime", self.path("sysdata", "mime"))
        os.symlink("/usr/share/glib-2.0/schemas", self.path("sysdata", "glib-2.0", "schemas"))
        self.opened_log = self.path("opened.log")
        self.standin_log = self.path("standin.log")
        recorder = os.path.join(HERE, "record-open.py")
        with open(self.path("data/applications/corvel-recorder.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                      "Exec=%s %s %%u\n" % (recorder, self.opened_log)
                      + "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(self.path("config/mimeapps.list"), "w") as out:
            out.write("[Default Applications]\n" + "".join(
                "%s=corvel-recorder.desktop\n" % kind
                for kind in ("text/html", "x-scheme-handler/http", "x-scheme-handler/https")))

        self.env = self.base_env()
        self.env["XDG_CONFIG_DIRS"] = self.path("config-dirs")
        self.env["XDG_DATA_DIRS"] = self.path("sysdata")
        self.start_display()
        self.start_bus()
        self.start_standin()
        self.make_bundle(mode)

    def start_standin(self):
        port_file = self.path("standin.port")
        self.spawn([sys.executable, self.standin_script, "--port-file", port_file, "--record", self.standin_log],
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
        for record in (session.opened_log, session.standin_log):
            if os.path.exists(record):
                os.unlink(record)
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
    first = session.launch()
    wait_for(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.NameHasOwner", "string:" + BUNDLE_ID],
        env=session.env, capture_output=True, text=True).stdout.strip().endswith("true"),
        STARTUP_LIMIT, "the first instance on the session bus")
    elsewhere = session.path("elsewhere")
    os.makedirs(elsewhere)
    data = b"forwarded\n"
    with open(os.path.join(elsewhere, "forwarded.corvella"), "wb") as out:
        out.write(data)
    check_equal(session.run("forwarded.corvella", cwd=elsewhere), 0, "exit status of the second launch")
    check_equal(wait_for_exit(first, RUN_LIMIT, "the first instance did not handle the forwarded document"), 0,
                "exit status of the first instance")
    wait_for(lambda: not session_members(first.pid), RUN_LIMIT, "the first instance's child processes to end")
    check_document_opened(session, data)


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
