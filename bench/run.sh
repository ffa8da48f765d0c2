#!/usr/bin/env bash
# Builds everything and runs the launcher benchmark; prints the ratios of wall time and of
# peak memory (launcher / bare WebKitGTK program). Extra arguments go to launcher_bench.py.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec python3 bench/launcher_bench.py --build "${BUILD_DIR:-build}" "$@"
