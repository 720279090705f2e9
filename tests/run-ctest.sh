#!/usr/bin/env bash
# CTest for make test and make check: everything it prints goes to a log, and the terminal gets
# one line per level as the level's last test ends (how many passed, failed and were skipped, and
# the wall time from its first test's start to its last test's end), then the failed tests' names.
# Their output is in the log, and in the summary at the end of make test.
# Usage: run-ctest.sh BUILD_DIR LOG PREFIX [CTEST_ARGUMENT...]
#   PREFIX goes before each level's name ("sanitize": "sanitize unit"); may be empty. JOBS sets
#   how many tests run at once.
set -uo pipefail
build=$1
log=$2
prefix=$3
shift 3
cd "$build" || exit 1

# The selection alone, for the listing: the file CTest is to write stays out of it.
selection=()
skip=0
for argument in "$@"; do
  if [ "$skip" -eq 1 ]; then skip=0; continue; fi
  [ "$argument" != --output-junit ] || { skip=1; continue; }
  selection+=("$argument")
done
declare -A total=() finished=() passed=() failed=() skipped=() started=() ended=()
levels=()
level_of() { local name=$1; echo "${name%%.*}"; }

# The selection, listed before it runs: a level is done when all of its tests have ended.
while IFS= read -r name; do
  level=$(level_of "$name")
  [ -n "${total[$level]:-}" ] || { levels+=("$level"); total[$level]=0; }
  total[$level]=$((total[$level] + 1))
done < <(ctest -N "${selection[@]}" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v -e '^ *$' | sed 's/  *#.*//')

report() {   # report LEVEL
  local l=$1 seconds
  seconds=$(awk -v a="${started[$l]:-0}" -v b="${ended[$l]:-0}" 'BEGIN { printf "%.1f", b - a }')
  printf '%-16s %4d passed %4d failed %4d skipped  %7s s\n' "${prefix:+$prefix }$l" \
    "${passed[$l]:-0}" "${failed[$l]:-0}" "${skipped[$l]:-0}" "$seconds"
}

failures=()
status=0
{ ctest --output-on-failure -j "${JOBS:-2}" "${@}" 2>&1; echo "ctest-exit: $?"; } | tee -a "$log" | {
  while IFS= read -r line; do
    now=$EPOCHREALTIME
    if [[ $line =~ ^\ *Start\ +[0-9]+:\ (.*)$ ]]; then
      level=$(level_of "${BASH_REMATCH[1]}")
      [ -n "${started[$level]:-}" ] || started[$level]=$now
    elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+:\ ([^ ]+) ]]; then
      name=${BASH_REMATCH[1]}
      rest=${line#*"$name"}
      level=$(level_of "$name")
      if [[ $rest =~ \ Passed\ +[0-9.]+\ sec$ ]]; then
        passed[$level]=$((${passed[$level]:-0} + 1))
      elif [[ $rest == *'***Skipped'* || $rest == *'Not Run'* || $rest == *Disabled* ]]; then
        skipped[$level]=$((${skipped[$level]:-0} + 1))
      else
        why=${rest##*\*\*\*}
        why=${why%%  *}
        failed[$level]=$((${failed[$level]:-0} + 1))
        failures+=("  failed (${prefix:+$prefix }$level): $name ($why)")
      fi
      finished[$level]=$((${finished[$level]:-0} + 1))
      ended[$level]=$now
      [ "${finished[$level]}" != "${total[$level]:-}" ] || report "$level"
    elif [[ $line =~ ^ctest-exit:\ ([0-9]+)$ ]]; then
      status=${BASH_REMATCH[1]}
    fi
  done
  # Levels that did not get to their end (ctest stopped, or a name it listed but never ran).
  for level in "${levels[@]}"; do
    [ "${finished[$level]:-0}" = "${total[$level]}" ] || {
      report "$level"
      echo "  ${prefix:+$prefix }$level: ${finished[$level]:-0} of ${total[$level]} tests ended"
      status=1
    }
  done
  for f in "${failures[@]}"; do echo "$f"; done
  [ "$status" -eq 0 ] || [ ${#failures[@]} -gt 0 ] || echo "  ctest ended with status $status; see $log"
  exit "$status"
}
