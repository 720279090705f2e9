#!/usr/bin/env bash
# The manual page's OPTIONS say what `frostvel --help` says, option by option and word for word:
# the same names, value names and descriptions, in the same order; and the same version.
# Usage: check-manual.sh FROSTVEL_BINARY MANUAL_PAGE
set -euo pipefail
binary=$1
manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per option: "names<TAB>description", with runs of blanks made one space.
"$binary" --help | awk '
  function flush() { if (tag != "") { gsub(/ +/, " ", text); sub(/ $/, "", text); print tag "\t" text } tag = "" }
  /^Options:/ { on = 1; next }
  !on { next }
  /^  -/ {
    flush()
    line = substr($0, 3); split(line, parts, /  +/)
    tag = parts[1]; text = substr(line, length(parts[1]) + 1); sub(/^ +/, "", text); next
  }
  /^    / && tag != "" { sub(/^ +/, "", $0); text = text " " $0; next }
  { flush() }
  END { flush() }' >"$work/help"

# The same from the roff source: a .TP, the line of names, then the description up to the next
# .TP or .SH; \fIvalue\fR reads <value>, as in the help.
awk '
  function plain(s) {
    while (match(s, /\\fI[^\\]*\\fR/)) s = substr(s, 1, RSTART - 1) "<" substr(s, RSTART + 3, RLENGTH - 6) ">" substr(s, RSTART + RLENGTH)
    gsub(/\\f[BRIP]/, "", s); gsub(/\\-/, "-", s); return s
  }
  function flush() { if (tag != "") { gsub(/ +/, " ", text); sub(/^ /, "", text); sub(/ $/, "", text); print tag "\t" text } tag = "" }
  /^\.SH / { flush(); on = ($0 == ".SH OPTIONS"); next }
  !on { next }
  /^\.TP/ { flush(); want = 1; next }
  want { tag = plain($0); want = 0; text = ""; next }
  tag != "" { text = text " " plain($0) }
  END { flush() }' "$manual" >"$work/manual"

[ -s "$work/help" ] || { echo "check-manual: --help listed no options" >&2; exit 1; }
if ! diff -u --label "frostvel --help" --label "$(basename "$manual") OPTIONS" "$work/help" "$work/manual"; then
  echo "check-manual: the manual page's OPTIONS and --help differ (lines above: - help, + manual)" >&2
  exit 1
fi
# Its heading names the version the game says it is.
version=$("$binary" --version | sed -n 's/^frostvel //p')
grep -q "^\.TH FROSTVEL 6 .*\"Frostvel $version\"" "$manual" ||
  { echo "check-manual: the manual page's heading does not name version $version" >&2; exit 1; }
echo "check-manual: $(wc -l <"$work/help") options, as in --help"
