#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark, each against a yardstick in the
# same alternated run: start-up (offscreen and on a virtual X display), a restored session of 50
# tabs, start-up with many favorites and a long history, an address handed to a window whose page
# floods it with title changes, memory of 1, 10, 25 and 50 tabs and of tabs opened one by one
# (offscreen and on the virtual X display), the content filter and download throughput; then the reading of large
# INI files. At the end each measured ratio is printed beside its goal. Benchmarks are not tests:
# nothing here passes or fails on a figure.
#   scripts/bench.sh [runs, default 15]
# ORV_BENCH_BASELINE=<another build's Ondrell> runs that build too, alternated with this one;
# ORV_BENCH_PRINT_BASELINE=<another build's bench/bench_print> does the same for printing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
# The peer browser the start-up is compared with; only the benchmarks install it.
if ! command -v falkon >/dev/null 2>&1; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends falkon >/dev/null \
    || echo "Falkon could not be installed; the start-up benchmark runs without it." >&2
fi
"$top/scripts/build.sh" --target bench_startup bench_memory bench_downloads bench_profile bench_contentfilter \
  bench_bare_browser bench_restore bench_panes bench_feeds bench_print bench_flood Ondrell
build=${ORV_BUILD_DIR:-$top/build}
runs=${1:-15}
few=$(( runs < 9 ? runs : 9 ))
export ORV_TEST_BINARY_DIR="$build" ORV_SOURCE_DIR="$top"
goals=$(mktemp)
trap 'rm -f "$goals"' EXIT
# Runs one benchmark: its lines as they come, its goal lines kept for the summary.
run() {
  "$@" | while IFS= read -r line; do
    case "$line" in
      GOAL\|*) printf '%s\n' "$line" >>"$goals" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
}
# Runs one benchmark on a virtual X display with a window manager.
on_virtual_display() {
  QT_QPA_PLATFORM=xcb run xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'openbox >/dev/null 2>&1 & wm=$!; sleep 1; "$@"; status=$?; kill $wm; exit $status' _ "$@"
}

echo "== Start-up, offscreen"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_startup" "$runs"
echo "== Start-up, virtual X display with a window manager"
on_virtual_display "$build/bench/bench_startup" "$runs"
echo "== Restored session of 50 tabs"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_restore" "$few" 50
echo "== Favorites and history"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_panes" "$few" 2000 5000
echo "== A page's title and address flood, virtual X display with a window manager"
on_virtual_display "$build/bench/bench_flood" 3
echo "== Memory"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_memory" 5 1,10,25,50
echo "== Memory, virtual X display with a window manager"
on_virtual_display "$build/bench/bench_memory" 5 1,10,25,50
echo "== Content filter"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_contentfilter"
echo "== Download"
# A memory file system keeps the disk out of the figures where one is there.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export ORV_BENCH_DIR=/dev/shm; fi
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_downloads" 1024
echo "== Print Preview and Print"
QT_QPA_PLATFORM=offscreen run "$build/bench/bench_print" 3
echo "== Profile (INI) files"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_profile"
echo "== Feed conversion (the fuzz build's bound is 100 ms per 100 KB)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_feeds"

echo
echo "== Goals: measured beside the goal"
awk -F'|' '{ printf "  %-78s %8s   goal %s\n", $2, $3, $4 }' "$goals"
