#!/usr/bin/env bash
# The demo: sets up, builds, starts the bundled stand-in of the Corvella service on 127.0.0.1
# and opens a sample document with the launcher, whose Info.plist points at the stand-in.
# On a desktop the default browser shows the page; without one ($DISPLAY unset) the launcher
# runs under Xvfb and this prints where the page file is and what it holds.
# Usage: bash scripts/demo.sh [document]
set -euo pipefail
cd "$(dirname "$0")/.."
document=$(realpath "${1:-tests/fixtures/sample.corvella}")

bash scripts/setup.sh
bash scripts/build.sh
build_dir=$(realpath "${BUILD_DIR:-build}")

demo=$(mktemp -d "${TMPDIR:-/tmp}/corvella-demo.XXXXXX")
standin_pid=
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

python3 tests/fixtures/corvella-standin/standin.py --port-file "$demo/port" >"$demo/standin.log" 2>&1 &
standin_pid=$!
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
[ -s "$demo/port" ] || { echo "demo: the stand-in did not start" >&2; cat "$demo/standin.log" >&2; exit 1; }
port=$(cat "$demo/port")
root_url="http://127.0.0.1:$port/render/{0}/"
echo "demo: the stand-in service runs at http://127.0.0.1:$port/"

# A copy of the built bundle whose Info.plist points at the stand-in.
cp -a "$build_dir/CorvelLauncher/CorvelLauncher.app" "$demo/"
python3 - "$demo/CorvelLauncher.app/Contents/Info.plist" "$root_url" <<'PY'
import plistlib, sys
path, url = sys.argv[1], sys.argv[2]
with open(path, "rb") as source:
    info = plistlib.load(source)
info["Corvella_RootUrl"] = url
with open(path, "wb") as out:
    plistlib.dump(info, out)
PY
launcher="$demo/CorvelLauncher.app/Contents/MacOS/CorvelLauncher"
echo "demo: opening $document"

status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$launcher" "$document" 2>"$demo/launcher.log" || status=$?
else
  echo "demo: no desktop here (\$DISPLAY is unset), so the launcher runs under Xvfb"
  NO_AT_BRIDGE=1 xvfb-run -a dbus-run-session -- "$launcher" "$document" 2>"$demo/launcher.log" || status=$?
fi
# The launcher's own lines; the desktop services it wakes add noise of their own.
grep ' CorvelLauncher\[' "$demo/launcher.log" >&2 || true

# The launcher logs the folder of its page file.
folder=$(sed -n 's/.*\] temporaryDirecctory //p' "$demo/launcher.log" | tail -n 1)
page="${folder}CorvelLaunchFile.htm"
if [ "$status" -ne 0 ] || [ -z "$folder" ] || [ ! -f "$page" ]; then
  echo "demo: the launcher ended with status $status and wrote no page file" >&2
  exit 1
fi
echo "demo: the service's page is in $page:"
echo "------------------------------------------------------------------------"
cat "$page"
echo "------------------------------------------------------------------------"
