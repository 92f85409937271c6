#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark: start-up (offscreen and on a
# virtual X display), memory of ten tabs and download throughput, each against a yardstick in the
# same run with its ratio; then the reading of large INI files. Benchmarks are not tests: nothing
# here passes or fails on a figure.
#   scripts/bench.sh [runs, default 15]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" --target bench_startup bench_memory bench_downloads bench_profile bench_contentfilter bench_bare_browser Ondrell
build=${ORV_BUILD_DIR:-$top/build}
runs=${1:-15}
export ORV_TEST_BINARY_DIR="$build" ORV_SOURCE_DIR="$top"

echo "== Start-up, offscreen"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_startup" "$runs"
echo "== Start-up, virtual X display"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_startup" "$runs"
echo "== Memory"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_memory" 5 10
echo "== Download"
# A memory file system keeps the disk out of the figures where one is there.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export ORV_BENCH_DIR=/dev/shm; fi
QT_QPA_PLATFORM=offscreen "$build/bench/bench_downloads" 1024
echo "== Profile (INI) files"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_profile"
echo "== Content filter"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_contentfilter"
