#!/usr/bin/env bash
# The README's screenshot, from the real game: on an Xvfb display of its own, with settings of
# its own, the computer plays both sides at a quick game speed for a while, on Easy so that snow
# lies on their lines, then the game's window is written as a PNG.
# Usage: scripts/screenshot.sh [GAME] [PNG]   (build/frostvel and docs/screenshot.png by default)
#   SCREENSHOT_SECONDS: how long the computers play first (12).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/frostvel}
out=${2:-$root/docs/screenshot.png}
seconds=${SCREENSHOT_SECONDS:-12}
for tool in Xvfb xdotool xdpyinfo import; do
  command -v "$tool" >/dev/null || { echo "screenshot: no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$game" ] || { echo "screenshot: no game at $game (make build)" >&2; exit 1; }
work=$(mktemp -d)
game_pid=
own_display_pid=
cleanup() {
  for pid in $game_pid $own_display_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/own-display.sh"
own_display 1280x1024x24 || exit 1

mkdir -p "$work/config" "$work/data"
printf '[Frostvel.Settings]\nGameSpeed=8\nElevationRate=80\nComputerPlayer=3\nComputerLevel=0\nShowScore=1\n' \
  >"$work/config/Frostvel.INI"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$game" >"$work/game.log" 2>&1 &
game_pid=$!
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Frostvel$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/game.log" >&2; echo "screenshot: the game showed no window" >&2; exit 1; }
sleep "$seconds"
kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log" >&2; echo "screenshot: the game ended" >&2; exit 1; }
import -window "$window" "$out"
echo "screenshot: $out ($(identify -format '%wx%h' "$out"))"
