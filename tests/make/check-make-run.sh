#!/usr/bin/env bash
# `make run` on a machine without a display, into a new build folder: it builds the game alone,
# quietly, says why it does not start it and ends with a non-zero status.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u MAKEFLAGS -u MAKELEVEL \
  bash -c 'cd "$1" && make run BUILD="$2"' make-run "$source_dir" "$work/build" >"$work/out" 2>&1 || status=$?

fail() {
  echo "check-make-run: $*"
  cat "$work/out"
  exit 1
}
[ "$status" -ne 0 ] || fail "make run ended with status 0"
grep -q '^make run: no display here' "$work/out" || fail "make run did not say that there is no display"
if grep -q 'Entering directory' "$work/out"; then fail "make printed the directories it entered"; fi
[ -x "$work/build/frostvel" ] || fail "the game was not built"
[ ! -e "$work/build/tests/frostvel_unit_tests" ] || fail "make run built the test programs too"
if command -v ninja >/dev/null; then
  grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$work/build/CMakeCache.txt" || fail "ninja is installed but was not used"
fi
echo "check-make-run: $(wc -l <"$work/out") lines, status $status"
