#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
# Includes and links must point down the layers (the table is in check-layers.py).
python3 "$top/scripts/check-layers.py"
build=${ORV_BUILD_DIR:-$top/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
