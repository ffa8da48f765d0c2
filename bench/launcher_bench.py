#!/usr/bin/env python3
"""The launcher, from process start to its request to the default application, against a bare
WebKitGTK program of ours doing the same job (bare_webkit), for a 1 KB and a 50 MB document.

Both run in the same hermetic session as the end-to-end tests (own Xvfb, bus, HOME, XDG
folders, stand-in service on 127.0.0.1); the default application is bench_record, which notes
the time it was started. Memory is the sum over the program's processes (the UI process and
WebKit's web and network processes) of each one's peak resident size, sampled from /proc.

usage: launcher_bench.py --build BUILD_DIR [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import launcher_e2e  # noqa: E402  (the hermetic session of the end-to-end tests)

SIZES = (("1 KB", 1024), ("50 MB", 50 * 1024 * 1024))


def document_text(size):
    line = "Planner line: meeting <room 4> & \"notes\" about the quarter's goals.\n"
    text = (line * (size // len(line) + 1))[:size]
    return text.encode("ascii")


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def measure(session, argv, record_log):
    """Wall seconds from spawn to the default-application request, and summed peak kB."""
    if os.path.exists(record_log):
        os.unlink(record_log)
    peaks = {}
    start = time.time()
    process = session.spawn(argv, env=session.env, cwd=session.path("documents"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        members = launcher_e2e.session_members(process.pid)
        for pid in members:
            value = peak_kb(pid)
            if value is not None:
                peaks[pid] = max(peaks.get(pid, 0), value)
        if process.poll() is not None and not members:
            break
        time.sleep(0.005)
    else:
        raise RuntimeError("%s did not end" % argv[0])
    if process.returncode != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], process.returncode))
    with open(record_log) as log:
        requested = float(log.read().split()[0])
    return requested - start, sum(peaks.values())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    session = launcher_e2e.Session(os.path.join(build, "CorvelLauncher", "CorvelLauncher.app"),
                                   os.path.join(ROOT, "tests", "fixtures", "corvella-standin", "standin.py"))
    try:
        session.start("plain")
        record_log = session.path("requested.log")
        recorder = os.path.join(build, "bench", "bench_record")
        with open(session.path("data/applications/corvel-recorder.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %s %%u\n" % (recorder, record_log)
                      + "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n")
        import_page = session.root_url("plain").replace("{0}", "uk") + launcher_e2e.IMPORT_PAGE
        bare = os.path.join(build, "bench", "bare_webkit")

        print("%-6s %-9s %12s %12s %7s %14s %14s %7s" % (
            "size", "", "launcher s", "bare s", "ratio", "launcher MiB", "bare MiB", "ratio"))
        for label, size in SIZES:
            document = session.write_document("bench-%d.corvella" % size, document_text(size))
            launcher_runs, bare_runs = [], []
            for _ in range(options.runs):
                launcher_runs.append(measure(session, [session.executable, document], record_log))
                bare_runs.append(measure(session, [bare, import_page, document, session.path("tmp", "bare.htm")],
                                         record_log))
            launcher_time = statistics.median(run[0] for run in launcher_runs)
            bare_time = statistics.median(run[0] for run in bare_runs)
            launcher_memory = statistics.median(run[1] for run in launcher_runs) / 1024
            bare_memory = statistics.median(run[1] for run in bare_runs) / 1024
            print("%-6s %-9s %12.3f %12.3f %7.2f %14.1f %14.1f %7.2f" % (
                label, "(median)", launcher_time, bare_time, launcher_time / bare_time,
                launcher_memory, bare_memory, launcher_memory / bare_memory), flush=True)
    finally:
        session.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
