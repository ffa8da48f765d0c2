#!/usr/bin/env python3
"""End-to-end cases of installing: `cmake --install` of the built tree into a prefix of the
case's own, then the desktop (GIO, in the case's hermetic session, whose data home is the
prefix's share folder) finds, types and runs what was installed.

usage: install_e2e.py --cmake CMAKE --build BUILD_DIR --standin standin.py --close-window HELPER CASE
"""
import json
import os
import plistlib
import re
import subprocess
import sys

import e2e_support
import launcher_e2e
from e2e_support import RUN_LIMIT, STARTUP_LIMIT, SYSTEM_PYTHON, check, check_equal, wait_for, wait_for_exit

DOCUMENT_TYPE = "application/x-corvella-document"
LAUNCHER_ENTRY = "com.corvella.CorvelLauncher.desktop"
PANE_ENTRY = "com.orvandel.Quillark-Preferences.desktop"
PANE_ICON = "share/icons/hicolor/128x128/apps/com.orvandel.Quillark-Preferences.png"
LAUNCHER_EXECUTABLE = "lib/corvella/CorvelLauncher.app/Contents/MacOS/CorvelLauncher"
HOST_EXECUTABLE = "lib/quillark/PreferencesHost.app/Contents/MacOS/PreferencesHost"
PANE_BUNDLE = "lib/quillark/QK6MacPrefPane.prefPane"
PANE_TITLE = "Quillark Preferences"

# Asks GIO about one desktop entry, by its id or by its file: whether GIO takes it (it drops an
# entry whose program is missing) and lists it, its categories and icon; and the programs its
# Exec runs, read as GLib reads the key (field codes left out, "%%" as "%").
GIO_QUERY = r"""
import json, re, sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
entry = sys.argv[1]
def taken(make, name):
    try:
        return make(name)
    except TypeError:  # the constructor gave NULL
        return None
if "/" in entry:
    info, path = taken(Gio.DesktopAppInfo.new_from_filename, entry), entry
else:
    info = taken(Gio.DesktopAppInfo.new, entry)
    path = info.get_filename() if info else None
argv = None
if path:
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    line = keys.get_string("Desktop Entry", "Exec")
    argv = GLib.shell_parse_argv(re.sub(r"%[fFuU]", "", line).replace("%%", "%"))[1]
print(json.dumps({
    "taken": info is not None,
    "listed": entry in [app.get_id() for app in Gio.AppInfo.get_all()],
    "categories": info.get_categories() if info else None,
    "icon": info.get_string("Icon") if info else None,
    "argv": argv,
}))
"""


class Session(launcher_e2e.Session):
    log_names = ("install.log", "gio.log", "standin.log", "opened.log")

    def __init__(self, cmake, build, standin, close_window):
        super().__init__(os.path.join(build, "CorvelLauncher", "CorvelLauncher.app"), standin, close_window)
        self.cmake = cmake
        self.build = build

    def start_desktop(self, data_home):
        """A display, a bus and the stand-in; the data home is data_home (None: left unset, so
        GIO takes ~/.local/share); the default application for pages is the recorder."""
        self.make_folders(("home", "tmp", "config", "config-dirs", "sysdata/applications", "sysdata/glib-2.0",
                           "cache", "runtime", "documents"))
        os.symlink("/usr/share/mime", self.path("sysdata", "mime"))
        os.symlink("/usr/share/glib-2.0/schemas", self.path("sysdata", "glib-2.0", "schemas"))
        self.opened_log = self.path("opened.log")
        self.standin_log = self.path("standin.log")
        # Among the system's applications: the data home is the prefix under test.
        self.set_default_application("exec", applications="sysdata/applications")
        self.env = self.base_env()
        if data_home is None:
            del self.env["XDG_DATA_HOME"]
        else:
            self.env["XDG_DATA_HOME"] = data_home
        self.env["XDG_CONFIG_DIRS"] = self.path("config-dirs")
        self.env["XDG_DATA_DIRS"] = self.path("sysdata")
        # The pane's lock must not reach the machine's polkit.
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + self.path("no-system-bus")
        self.start_display()
        self.start_bus()
        self.start_standin()

    def install(self, prefix, destdir=None):
        env = dict(self.env)
        if destdir is not None:
            env["DESTDIR"] = destdir
        with open(self.path("install.log"), "ab") as log:
            process = self.spawn([self.cmake, "--install", self.build, "--prefix", prefix], env=env, cwd=self.root,
                                 stdout=log, stderr=subprocess.STDOUT)
        check_equal(wait_for_exit(process, RUN_LIMIT, "cmake --install did not end"), 0, "cmake --install status")

    def gio(self, *arguments):
        result = subprocess.run(["gio", *arguments], env=self.env, capture_output=True, text=True, timeout=RUN_LIMIT)
        check_equal(result.returncode, 0, "status of gio %s (%s)" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def ask_gio(self, entry):
        result = subprocess.run([SYSTEM_PYTHON, "-c", GIO_QUERY, entry], env=self.env, capture_output=True,
                                text=True, timeout=RUN_LIMIT)
        check_equal(result.returncode, 0, "status of the GIO query (%s)" % result.stderr.strip())
        return json.loads(result.stdout)

    def run_through_gio(self, *arguments):
        """Runs gio with arguments, then waits until what it started has ended too."""
        process = self.spawn_logged(["gio", *arguments], "gio.log", self.path("documents"))
        check_equal(wait_for_exit(process, RUN_LIMIT, "gio %s did not end" % arguments[0]), 0,
                    "status of gio " + " ".join(arguments))
        return process


def installed_root_url(session, prefix, mode="render"):
    """Points the installed launcher's Info.plist at the case's stand-in."""
    info_path = os.path.join(prefix, "lib/corvella/CorvelLauncher.app/Contents/Info.plist")
    with open(info_path, "rb") as source:
        info = plistlib.load(source)
    info["Corvella_RootUrl"] = session.root_url(mode)
    with open(info_path, "wb") as out:
        plistlib.dump(info, out)


def validate_entry(path):
    result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    check_equal((result.returncode, result.stdout + result.stderr), (0, ""), "desktop-file-validate " + path)


def check_document_type_and_handler(session):
    document = session.write_document("installed.corvella", b"installed\n")
    content_type = re.search(r"standard::content-type: (\S+)", session.gio("info", "-a", "standard::content-type",
                                                                           document))
    check_equal(content_type and content_type.group(1), DOCUMENT_TYPE, "the document's content type")
    default = re.search(r"^Default application for .*: (\S+)$", session.gio("mime", DOCUMENT_TYPE), re.MULTILINE)
    check_equal(default and default.group(1), LAUNCHER_ENTRY, "the default application for " + DOCUMENT_TYPE)


def check_open_hands_off(session, prefix):
    """gio open of a document starts the installed launcher, which hands it to the stand-in
    and has the page file opened by the recorder."""
    installed_root_url(session, prefix)
    data = "Opened from the desktop: <b>&\"</b> \u2028 \U0001F600\n".encode("utf-8")
    document = session.write_document("opened.corvella", data)
    process = session.run_through_gio("open", document)
    wait_for(lambda: not launcher_e2e.session_members(process.pid), RUN_LIMIT, "the launcher GIO started to end")
    launcher_e2e.check_document_opened(session, data)


def check_pane_entry(session, prefix):
    entry = os.path.join(prefix, "share/applications", PANE_ENTRY)
    validate_entry(entry)
    answer = session.ask_gio(PANE_ENTRY)
    check(answer["taken"] and answer["listed"], "GIO does not list " + PANE_ENTRY)
    check("Settings" in (answer["categories"] or "").split(";"), "categories of the pane's entry: %r" % answer["categories"])
    check_equal(answer["argv"], [os.path.join(prefix, HOST_EXECUTABLE), os.path.join(prefix, PANE_BUNDLE)],
                "what the pane's entry runs")
    check(os.access(answer["argv"][0], os.X_OK), "the host the entry runs is not an installed program")
    check(os.path.isfile(os.path.join(answer["argv"][1], "Contents/MacOS/QK6MacPrefPane.so")),
          "the pane the entry opens is not installed")
    with open(os.path.join(prefix, PANE_ICON), "rb") as icon:
        check_equal(icon.read(8), b"\x89PNG\r\n\x1a\n", "the start of the pane's icon")
    check_equal(answer["icon"], os.path.basename(PANE_ICON)[:-len(".png")], "the entry's icon name")
    check(os.path.exists(os.path.join(prefix, "share/icons/hicolor/icon-theme.cache")), "no icon cache in the prefix")


def check_pane_entry_opens_the_pane(session, prefix):
    process = session.spawn_logged(["gio", "launch", os.path.join(prefix, "share/applications", PANE_ENTRY)],
                                   "gio.log", session.root)
    wait_for(lambda: '"%s"' % PANE_TITLE in session.window_titles(), STARTUP_LIMIT, "the pane's window from its desktop entry")
    session.close_windows_titled(PANE_TITLE, "the pane's window to be asked to close")
    wait_for_exit(process, RUN_LIMIT, "gio launch did not end")
    wait_for(lambda: not launcher_e2e.session_members(process.pid), RUN_LIMIT, "the host to end once its window closed")


def check_installed_for_the_desktop(session, prefix):
    validate_entry(os.path.join(prefix, "share/applications", LAUNCHER_ENTRY))
    check_document_type_and_handler(session)
    check_open_hands_off(session, prefix)
    check_pane_entry(session, prefix)
    check_pane_entry_opens_the_pane(session, prefix)


# ---- cases -----------------------------------------------------------------------------

def case_per_user(session):
    # The README's per-user install: ~/.local, where the desktop looks without XDG_DATA_HOME.
    session.start_desktop(data_home=None)
    prefix = os.path.join(session.env["HOME"], ".local")
    session.install(prefix)
    check_installed_for_the_desktop(session, prefix)


def case_unusual_prefix(session):
    # The characters a folder name may hold reach GIO as they are, through the Exec quoting.
    # ('%' is quoted right too, but GLib looks for the program before it reads "%%" as "%",
    # so GIO drops such an entry; the install warns about it.)
    prefix = session.path("odd $HOME 'single' \"double\" `tick` \u00fc")
    session.start_desktop(data_home=os.path.join(prefix, "share"))
    session.install(prefix)
    check_installed_for_the_desktop(session, prefix)


def case_staged_into_destdir(session):
    # Packagers stage below DESTDIR: the files land there, the entries name the final prefix,
    # and no cache is made there nor anything written to the prefix itself.
    session.make_folders(("home", "tmp", "runtime"))
    session.env = session.base_env()
    stage = session.path("stage")
    prefix = session.path("final")
    session.install(prefix, destdir=stage)
    staged = stage + prefix
    check(not os.path.exists(prefix), "the install wrote to the prefix itself")
    for relative in (LAUNCHER_EXECUTABLE, HOST_EXECUTABLE, PANE_BUNDLE + "/Contents/MacOS/QK6MacPrefPane.so", PANE_ICON,
                     "share/mime/packages/corvella-document.xml", "share/polkit-1/actions/com.orvandel.QKMac-PrefPane.policy"):
        check(os.path.isfile(os.path.join(staged, relative)), "not staged: " + relative)
    for cache in ("share/mime/mime.cache", "share/applications/mimeinfo.cache", "share/icons/hicolor/icon-theme.cache"):
        check(not os.path.exists(os.path.join(staged, cache)), "a cache was made in the stage: " + cache)
    for entry, expected in ((LAUNCHER_ENTRY, [os.path.join(prefix, LAUNCHER_EXECUTABLE)]),
                            (PANE_ENTRY, [os.path.join(prefix, HOST_EXECUTABLE), os.path.join(prefix, PANE_BUNDLE)])):
        path = os.path.join(staged, "share/applications", entry)
        validate_entry(path)
        check_equal(session.ask_gio(path)["argv"], expected, "what the staged %s runs" % entry)


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    return e2e_support.main(CASES, (
        ("--cmake", dict(required=True)),
        ("--build", dict(required=True)),
        ("--standin", dict(required=True)),
        ("--close-window", dict(required=True, help="the helper that closes a window by its title")),
    ), lambda options: Session(options.cmake, os.path.abspath(options.build), os.path.abspath(options.standin),
                               options.close_window))


if __name__ == "__main__":
    sys.exit(main())
