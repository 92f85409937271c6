#!/usr/bin/env bash
# Configures and builds into build/ (or $ORV_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_BUILD_DIR:-$top/build}
jobs=${ORV_JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORV_BUILD_TYPE:-Release} >/dev/null
fi
cmake --build "$build" -j "$jobs" "$@"
