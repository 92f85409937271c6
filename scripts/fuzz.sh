#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (in build-fuzz/, or
# $ORV_FUZZ_BUILD_DIR) and runs each for the given number of seconds (default 60). An input that
# crashes, trips a sanitizer or takes longer than a second (inputs up to 100 KB) is kept in
# build-fuzz/found/ and fails the run; add it to the parser's table test as a row. The inputs of
# tests/fuzz/seeds/<target>/ and those tests/fuzz/make_regressions.py writes start each run.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$top/scripts/deps.sh"
build=${ORV_FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${ORV_JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_safenames fuzz_profile fuzz_session fuzz_placement fuzz_addressentry fuzz_feeds
           fuzz_updatedescription fuzz_downloadlist fuzz_contentfilter fuzz_hivepages)
fi
mkdir -p "$build/found"
python3 "$top/tests/fuzz/make_regressions.py" "$build/regressions"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

run() {
  local target=$1
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "$top/tests/fuzz/seeds/$target" ] && seeds=("$top/tests/fuzz/seeds/$target")
  [ -d "$build/regressions/$target" ] && seeds+=("$build/regressions/$target")
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=102400 -len_control=0 -timeout=1 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/found/$target-" "$corpus" "${seeds[@]}" \
      >"$build/found/$target.log" 2>&1; then
    echo "$target: nothing found"
  else
    echo "$target: FOUND (see $build/found/$target.log)"
    return 1
  fi
}

failed=0
parallel=$(( jobs > 1 ? jobs : 1 ))
pids=()
names=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
