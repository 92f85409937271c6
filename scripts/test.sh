#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
#   scripts/test.sh [ctest arguments...]
#   scripts/test.sh --sanitize [ctest arguments...]
#   scripts/test.sh --sanitize --build-only
# With --sanitize the program and its tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own (build-sanitize/, or $ORV_SANITIZE_BUILD_DIR)
# and the unit and net tests run there, with the tests of the real program's start-up, close and
# session end (label lifecycle; ORV_SANITIZE_LABELS="unit|net|gui|web" adds the others), but
# not the tests that are scripts;
# any report fails the test it came from. scripts/sanitizer-suppressions/ names the reports
# inside Qt and the web engine that are not Orvella's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
build_only=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
  # Only the build, e.g. beside the other half's tests (.ci/run); the tests run at the next call.
  if [ "${1:-}" = "--build-only" ]; then
    build_only=1
    shift
  fi
fi
"$top/scripts/deps.sh"
if [ $sanitize -eq 0 ]; then
  started=$SECONDS
  "$top/scripts/build.sh"
  # CI's log tells the build's time from the tests' (ctest ends with its own).
  echo "Build: $((SECONDS - started)) s"
  # Includes and links must point down the layers (the table is in check-layers.py).
  python3 "$top/scripts/check-layers.py"
  build=${ORV_BUILD_DIR:-$top/build}
  cd "$build"
  ctest --output-on-failure -j "$(nproc)" "$@"
  exit 0
fi

build=${ORV_SANITIZE_BUILD_DIR:-$top/build-sanitize}
labels=${ORV_SANITIZE_LABELS:-unit|net|lifecycle}
# Configured every time, so the test list below knows every test there is.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_SANITIZE=ON >/dev/null
# Only the programs of the tests that run are built (tests that are scripts have none; the tests
# of a folder share a program, named in build-sanitize/test-programs.txt); the programs they start
# come with them as their dependencies.
tests=$(cd "$build" && ctest -N -L "$labels" | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p' | LC_ALL=C sort)
programs=$(LC_ALL=C sort "$build/test-programs.txt")
mapfile -t targets < <(LC_ALL=C join <(echo "$tests") <(echo "$programs") | cut -d' ' -f2 | sort -u)
# The tests that are scripts check the sources and the scripts themselves, not a program built
# with the sanitizers: the normal half has run them.
mapfile -t scripts < <(LC_ALL=C join -v1 <(echo "$tests") <(echo "$programs") | sed "/^$/d")
started=$SECONDS
if [ ${#targets[@]} -gt 0 ]; then
  ORV_BUILD_DIR="$build" "$top/scripts/build.sh" --target "${targets[@]}"
fi
echo "Sanitizer build: $((SECONDS - started)) s"
[ $build_only -eq 1 ] && exit 0
suppressions="$top/scripts/sanitizer-suppressions"
# A report ends the process with an error, so the test fails; leaks are reported at its end.
# The web engine frees one of its own objects with the wrong size whenever a page goes
# (~WebContentsAdapter): no suppressions entry can name that kind of report, so the check is off.
# -Wall -Werror already refuses our code the usual way to it (delete through a base class
# without a virtual destructor).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0:abort_on_error=0:halt_on_error=1:exitcode=86:suppressions=$suppressions/asan.supp${ORV_ASAN_OPTIONS:+:$ORV_ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87:suppressions=$suppressions/ubsan.supp"
cd "$build"
skipped=()
if [ ${#scripts[@]} -gt 0 ]; then
  skipped=(-E "^($(IFS='|'; echo "${scripts[*]}"))\$")
fi
ctest --output-on-failure -j "$(( $(nproc) / 2 > 2 ? $(nproc) / 2 : 2 ))" --timeout 900 \
  -L "$labels" "${skipped[@]}" "$@"
