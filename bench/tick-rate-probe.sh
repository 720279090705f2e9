#!/usr/bin/env bash
# The tick-rate probe: the real frostvel under Xvfb, its window filling the screen, beside a
# bare Qt window with the same timer and picture, measured in the same run. Prints achieved
# ticks and frames per second and CPU per cent (medians of REPEATS runs, with their ranges),
# peak memory at 3840x2160, and start-up to the first painted frame (LAUNCHES launches each).
#
#   bench/tick-rate-probe.sh BUILD_DIR [OTHER_FROSTVEL]
#
# BUILD_DIR is a build with FROSTVEL_PROBE=ON and FROSTVEL_BENCH=ON (make bench makes one);
# OTHER_FROSTVEL, a second probe build of the game (say, of an older commit), is measured too.
# Environment: SPEEDS ("1 5 30"), SCREENS ("1920x1080 3840x2160"), SECONDS_EACH (3),
# REPEATS (3), LAUNCHES (15), CPUS (run the programs on these cores, say "2,3"), SUMMARY (a file
# the table is appended to).
set -euo pipefail

build=$(cd "$1" && pwd)
other=${2:-}
speeds=${SPEEDS:-1 5 30}
screens=${SCREENS:-1920x1080 3840x2160}
seconds=${SECONDS_EACH:-3}
repeats=${REPEATS:-3}
launches=${LAUNCHES:-15}
pin=(); [ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
game=$build/frostvel
bare=$build/bench/bare_window
for tool in Xvfb xdotool xwininfo; do
  command -v $tool >/dev/null || { echo "tick-rate-probe: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$game" ] && [ -x "$bare" ] || { echo "tick-rate-probe: no probe build in $build" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

start_display() {   # start_display WxH: a display of our own; Xvfb picks a free number itself
  local number=$work/display
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$number" ] && { export DISPLAY=":$(cat "$number")"; return 0; }
    kill -0 $xvfb_pid 2>/dev/null || break
    sleep 0.025
  done
  echo "tick-rate-probe: no Xvfb display could be started" >&2; exit 1
}

stop_display() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=; }

window_of() {   # window_of TITLE: waits for the window and prints its id
  local id
  for _ in $(seq 200); do
    id=$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" '$2 == t {print $1; exit}')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; return 0; }
    sleep 0.025
  done
  return 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
counts() {   # counts PID LOG: "ticks frames" as the program has them now
  rm -f "$2.new"; : >"$2"; kill -USR1 "$1"
  for _ in $(seq 100); do [ -s "$2" ] && break; sleep 0.01; done
  cat "$2"
}

# run_one KIND PROGRAM SPEED FILL W H: prints "ticks/s frames/s cpu% peak_kB"
run_one() {
  local kind=$1 program=$2 speed=$3 fill=$4 w=$5 h=$6 config=$work/config log=$work/ticks title=Frostvel
  rm -rf "$config"; mkdir -p "$config"
  printf '[Frostvel.Settings]\nGameSpeed=%s\n' "$speed" >"$config/Frostvel.INI"
  if [ "$kind" = bare ]; then
    title=Bare
    FROSTVEL_TICK_LOG=$log "${pin[@]}" "$program" tick "$speed" >/dev/null 2>&1 &
  else
    XDG_CONFIG_HOME=$config FROSTVEL_TICK_LOG=$log "${pin[@]}" "$program" >/dev/null 2>&1 &
  fi
  app_pid=$!
  local id; id=$(window_of "$title") || { echo "0 0 0 0"; kill $app_pid; wait $app_pid 2>/dev/null || true; app_pid=; return; }
  [ "$fill" = 1 ] && xdotool windowmove "$id" 0 0 windowsize "$id" "$w" "$h"
  sleep 1
  local c0 t0 s0 c1 t1 s1
  read -r c0 f0 < <(counts $app_pid "$log"); t0=$(cpu_ticks $app_pid); s0=$(date +%s%N)
  sleep "$seconds"
  read -r c1 f1 < <(counts $app_pid "$log"); t1=$(cpu_ticks $app_pid); s1=$(date +%s%N)
  local peak; peak=$(awk '/VmHWM/ {print $2}' /proc/$app_pid/status)
  kill $app_pid; wait $app_pid 2>/dev/null || true; app_pid=
  awk -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v t=$((t1 - t0)) -v ns=$((s1 - s0)) -v hz="$hz" -v p="$peak" \
    'BEGIN { s = ns / 1e9; printf "%.1f %.1f %.1f %d\n", c / s, f / s, 100 * t / hz / s, p }'
}

# startup PROGRAM KIND: ms from launch to the end of the first paint
startup() {
  local program=$1 kind=$2 config=$work/config log=$work/first
  rm -rf "$config" "$log"; mkdir -p "$config"
  sleep 0.2   # the previous program's exit settles
  local t0; t0=$(date +%s%N)
  if [ "$kind" = bare ]; then
    FROSTVEL_FIRST_FRAME_LOG=$log "${pin[@]}" "$program" startup >/dev/null 2>&1 &
  else
    XDG_CONFIG_HOME=$config FROSTVEL_FIRST_FRAME_LOG=$log "${pin[@]}" "$program" >/dev/null 2>&1 &
  fi
  app_pid=$!
  for _ in $(seq 1000); do [ -s "$log" ] && break; sleep 0.005; done
  local t1; t1=$(cat "$log" 2>/dev/null || echo "$t0")
  kill $app_pid; wait $app_pid 2>/dev/null || true; app_pid=
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }'
}

# stats VALUES...: "median (min-max)"
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f (%.0f-%.0f)", m, v[1], v[NR] }'; }
statsf() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'; }

kinds="game bare"; [ -n "$other" ] && kinds="game other bare"
program_of() { case $1 in game) echo "$game";; other) echo "$other";; bare) echo "$bare";; esac; }
label_of() { case $1 in game) echo "frostvel";; other) echo "other";; bare) echo "bare";; esac; }

out=$work/table
{
  echo "Tick-rate probe: $(nproc) cores, ${seconds}s windows, medians (ranges) of $repeats interleaved runs"
  printf '%-22s %-5s %-9s %-22s %-20s %-18s\n' window speed program ticks/s frames/s "CPU %"
} >"$out"
declare -A peak
for screen in $screens; do
  w=${screen%x*}; h=${screen#*x}
  start_display "$screen"
  sizes="fill"; [ "$screen" = 1920x1080 ] && sizes="start fill"
  for size in $sizes; do
    for speed in $speeds; do
      [ "$size" = start ] && [ "$speed" != 1 ] && continue
      declare -A tk=() fr=() cp=()
      for _ in $(seq "$repeats"); do
        for kind in $kinds; do
          read -r t f c p < <(run_one $kind "$(program_of $kind)" "$speed" $([ $size = fill ] && echo 1 || echo 0) "$w" "$h")
          tk[$kind]="${tk[$kind]:-} $t"; fr[$kind]="${fr[$kind]:-} $f"; cp[$kind]="${cp[$kind]:-} $c"
          [ "$screen" = 3840x2160 ] && [ "$speed" = 30 ] && peak[$kind]="${peak[$kind]:-} $p"
        done
      done
      for kind in $kinds; do
        where=$([ $size = fill ] && echo "$screen filled" || echo "640x436 on $screen")
        # shellcheck disable=SC2086
        printf '%-22s %-5s %-9s %-22s %-20s %-18s\n' "$where" "$speed" "$(label_of $kind)" \
          "$(statsf ${tk[$kind]})" "$(statsf ${fr[$kind]})" "$(statsf ${cp[$kind]})" >>"$out"
      done
    done
  done
  stop_display
done
if [ -n "${peak[game]:-}" ]; then
  for kind in $kinds; do
    # shellcheck disable=SC2086
    echo "peak memory at 3840x2160, $(label_of $kind): $(stats $(printf '%s\n' ${peak[$kind]} | awk '{print $1 / 1024}')) MB" >>"$out"
  done
fi
start_display 1920x1080
declare -A up=()
for _ in $(seq "$launches"); do
  for kind in $kinds; do up[$kind]="${up[$kind]:-} $(startup "$(program_of $kind)" $kind)"; done
done
stop_display
for kind in $kinds; do
  # shellcheck disable=SC2086
  echo "start-up to the first frame, $(label_of $kind): $(statsf ${up[$kind]}) ms over $launches launches" >>"$out"
done
cat "$out"
[ -n "${SUMMARY:-}" ] && cat "$out" >>"$SUMMARY"
exit 0
