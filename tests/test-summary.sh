#!/bin/sh
# The last lines of make test: for each level, how many tests ran, passed and failed, and which
# were skipped and why, over every part of the run (the levels, the sanitizer build, the fuzz
# runs). Reads the JUnit files that ctest wrote into the folder given; a part without one did
# not get as far as its tests. Fails when anything failed or did not run, or when a test's name
# carries the bytes of its parameter (which differ between builds: give the type a PrintTo).
# First prints each failed test's output (its last lines; LOG, when given, has it all).
# Usage: test-summary.sh FOLDER [LOG]
set -eu
folder=$1
log=${2:-}
# file:prefix of its levels:name of the part
parts="1-levels::levels 2-sanitize:sanitize:sanitize 3-fuzz::fuzz"
status=0
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

for part in $parts; do
  file=${part%%:*}
  rest=${part#*:}
  prefix=${rest%%:*}
  label=${rest#*:}
  if [ -f "$folder/$file.skipped" ]; then
    printf '%s\t-\tskipped\t%s\n' "$label" "$(cat "$folder/$file.skipped")" >>"$rows"
  elif [ ! -f "$folder/$file.xml" ]; then
    printf '%s\t-\tmissing\t%s\n' "$label" "no tests ran: the part stopped before them" >>"$rows"
  else
    # One row per test: level, name, status (run, fail, notrun, disabled), the reason of a skip.
    awk -v prefix="$prefix" '
      function unescape(s) {
        gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
        gsub(/&amp;/, "\\&", s); return s
      }
      /^[ \t]*<testcase / {
        name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); name = unescape(name)
        status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
        reason = ""; want = 0; next
      }
      want && reason == "" { reason = unescape($0); want = 0 }
      /: Skipped$/ { want = 1 }
      /^[ \t]*<\/testcase>/ {
        level = name; sub(/\..*/, "", level)
        if (prefix != "") level = prefix " " level
        printf "%s\t%s\t%s\t%s\n", level, name, status, reason
      }' "$folder/$file.xml" >>"$rows"
  fi
done

# The output of each failed test, as CTest kept it, from its last lines.
for part in $parts; do
  file=$folder/${part%%:*}.xml
  [ -f "$file" ] || continue
  awk -v keep=60 -v logfile="$log" '
    function unescape(s) {
      gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
      gsub(/&amp;/, "\\&", s); return s
    }
    function flush(   i, from) {
      if (!failed) return
      printf "\n---- %s ----\n", name
      from = (n > keep) ? (n - keep + 1) : 1
      where = logfile == "" ? "" : "; all of it is in " logfile
      if (from > 1) printf "(its first %d lines left out%s)\n", from - 1, where
      for (i = from; i <= n; i++) print lines[i]
    }
    /^[ \t]*<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); name = unescape(name)
      failed = ($0 ~ / status="fail"/); n = 0; inside = 0; next
    }
    /<system-out>/ { inside = 1; sub(/.*<system-out>/, "") }
    inside {
      last = sub(/<\/system-out>.*/, "")
      if (!(last && $0 == "")) lines[++n] = unescape($0)
      if (last) inside = 0
      next
    }
    /^[ \t]*<\/testcase>/ { flush(); failed = 0 }' "$file"
done

echo
echo "== make test: what ran =="
awk -F '\t' '
  BEGIN {
    # The levels in the order of the README; any other after them, as they come.
    n_known = split("levels,unit,gui,e2e,net,package,make,soak,sanitize,sanitize unit,sanitize gui,fuzz", known, ",")
    for (i = 1; i <= n_known; i++) rank[known[i]] = i
  }
  { if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  $2 ~ /-byte object </ { bad[++nbad] = "  unstable name (the bytes of its parameter; give the type a PrintTo): " $2 }
  $3 == "run"      { passed[$1]++ }
  $3 == "fail"     { failed[$1]++; bad[++nbad] = "  failed (" $1 "): " $2 }
  $3 == "notrun" || $3 == "disabled" || $3 == "skipped" {
    skipped[$1]++; why = $4 == "" ? "no reason given" : $4
    note[++nnote] = "  skipped (" $1 "): " ($2 == "-" ? "" : $2 ": ") why
  }
  $3 == "missing"  { missing[$1] = 1; bad[++nbad] = "  " $1 ": " $4 }
  END {
    for (i = 2; i <= n; i++)   # a stable insertion sort by rank, unknown levels last
      for (j = i; j > 1 && ((order[j] in rank) ? rank[order[j]] : 99) < ((order[j - 1] in rank) ? rank[order[j - 1]] : 99); j--) {
        t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
      }
    printf "%-16s %6s %7s %7s %8s\n", "level", "ran", "passed", "failed", "skipped"
    for (i = 1; i <= n; i++) {
      l = order[i]
      if (missing[l]) { printf "%-16s %6s\n", l, "-"; continue }
      printf "%-16s %6d %7d %7d %8d\n", l, passed[l] + failed[l], passed[l], failed[l], skipped[l]
      tp += passed[l]; tf += failed[l]; ts += skipped[l]
    }
    for (i = 1; i <= nnote; i++) print note[i]
    for (i = 1; i <= nbad; i++) print bad[i]
    printf "%-16s %6d %7d %7d %8d\n", "all", tp + tf, tp, tf, ts
    exit (tf > 0 || nbad > 0) ? 1 : 0
  }' "$rows" || status=1

verdict=passed
[ "$status" -eq 0 ] || verdict=FAILED
echo "make test: $verdict${log:+; the whole log: $log}"
exit "$status"
