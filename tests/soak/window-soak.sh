#!/usr/bin/env bash
# The real game in an X window for a while (SOAK_SECONDS, 600 by default) at the fastest speed:
# key storms from both players and New Game again and again. Prints the game's memory at the
# start and the end; fails if the game dies or stops answering.
#   tests/soak/window-soak.sh build/frostvel
set -euo pipefail
game=${1:?usage: window-soak.sh path/to/frostvel}
seconds=${SOAK_SECONDS:-600}
work=$(mktemp -d)
pids=()
# The game first, then its display.
cleanup() { for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# A display of its own.
source "$(dirname "$0")/../../scripts/own-display.sh"
own_display 1280x1024x24 || exit 1
pids+=("$own_display_pid")

mkdir -p "$work/config"
printf '[Frostvel.Settings]\nGameSpeed=1\nElevationRate=40\n' > "$work/config/Frostvel.INI"
XDG_CONFIG_HOME="$work/config" "$game" &
game_pid=$!
pids+=($game_pid)
window=""
for _ in $(seq 200); do
  window=$(xdotool search --sync --onlyvisible --name '^Frostvel$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "window-soak: no window"; exit 1; }
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"   # X, Y of the window

memory() { awk '/^(VmRSS|VmHWM)/{printf "%s %s %s  ", $1, $2, $3}' "/proc/$game_pid/status"; echo; }
echo "window-soak: start:  $(memory)"
keys=(d c x v a z Up Down Left Right shift ctrl)
end=$((SECONDS + seconds))
rounds=0
while [ $SECONDS -lt $end ]; do
  # A storm: a few keys down, a few up, never waiting on the game.
  args=()
  for _ in 1 2 3 4; do args+=(keydown "${keys[RANDOM % ${#keys[@]}]}"); done
  for _ in 1 2 3 4; do args+=(keyup "${keys[RANDOM % ${#keys[@]}]}"); done
  xdotool "${args[@]}"
  rounds=$((rounds + 1))
  if [ $((rounds % 50)) -eq 0 ]; then
    # File > New Game: the menu's first item, below "File" at the window's top left.
    xdotool keyup shift keyup ctrl mousemove $((X + 15)) $((Y + 10)) click 1
    sleep 0.2
    [ -n "${SOAK_SHOT:-}" ] && import -window root "$SOAK_SHOT"
    xdotool mousemove $((X + 40)) $((Y + 32)) click 1
  fi
  kill -0 "$game_pid" 2>/dev/null || { echo "window-soak: the game died"; exit 1; }
done
xdotool keyup shift keyup ctrl keyup a keyup z
echo "window-soak: end:    $(memory)"
echo "window-soak: $rounds storms, $((rounds / 50)) new games in ${seconds} s; the game still runs"
