#!/usr/bin/env bash
# The tick-rate probe: the real game under Xvfb, its window filling the screen, beside a bare
# Qt window with the same menu, timer and picture, measured in the same run, interleaved.
# Prints (medians of REPEATS runs, with their ranges) achieved ticks and frames per second, the
# CPU of the program and of the display server (what a laptop's battery pays for both), the
# milliseconds of both per frame, and the longest tick's work in each run; peak memory at
# 3840x2160 and at 640x436; start-up to the first painted frame (LAUNCHES launches each);
# wakeups per second once a match has ended and nothing moves; and the pacing of the ticks
# after STALLS stalls of 35 to 95 ms.
#
#   bench/tick-rate-probe.sh BUILD_DIR [OTHER_FROSTVEL]
#
# BUILD_DIR is a build with FROSTVEL_BENCH=ON (make bench makes one): bench/frostvel_probe is
# the game with the probe's counters, bench/bare_window the yardstick (it repaints at most once
# a screen refresh, as the game should). OTHER_FROSTVEL, a second probe build of the game (say,
# of an older commit), is measured too.
# Environment: SPEEDS ("1 5 30"), SCREENS ("1920x1080 3840x2160"), SECONDS_EACH (3),
# REPEATS (3), LAUNCHES (15), STALLS (30), IDLE_SECONDS (5), CPUS (run the programs on these
# cores, say "2,3"), SERVER_CPUS (run Xvfb on these), SUMMARY (a file the table is appended to).
set -euo pipefail

build=$(cd "$1" && pwd)
other=${2:-}
speeds=${SPEEDS:-1 5 30}
screens=${SCREENS:-1920x1080 3840x2160}
seconds=${SECONDS_EACH:-3}
repeats=${REPEATS:-3}
launches=${LAUNCHES:-15}
stalls=${STALLS:-30}
idle_seconds=${IDLE_SECONDS:-5}
pin=(); [ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
server_pin=(); [ -n "${SERVER_CPUS:-}" ] && server_pin=(taskset -c "$SERVER_CPUS")
game=$build/bench/frostvel_probe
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

source "$(dirname "$0")/../scripts/own-display.sh"
start_display() {   # start_display WxH: a display of our own
  own_display "$1x24" "${server_pin[@]}" || { echo "tick-rate-probe: no Xvfb display could be started" >&2; exit 1; }
  xvfb_pid=$own_display_pid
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
counts() {   # counts PID LOG: "ticks frames worst_tick_ns worst_tick_cpu_ns" as the program has them now
  rm -f "$2.new"; : >"$2"; kill -USR1 "$1"
  for _ in $(seq 100); do [ -s "$2" ] && break; sleep 0.01; done
  cat "$2"
}

# wakeups PID: context switches of all the program's threads so far
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'; }

# launch KIND PROGRAM SPEED [ENV...]: starts the program with a settings file of this speed
launch() {
  local kind=$1 program=$2 speed=$3 config=$work/config; shift 3
  rm -rf "$config"; mkdir -p "$config"
  printf '[Frostvel.Settings]\nGameSpeed=%s\n' "$speed" >"$config/Frostvel.INI"
  if [ "$kind" = bare ]; then
    env "$@" "${pin[@]}" "$program" tick "$speed" >/dev/null 2>&1 &
  else
    env XDG_CONFIG_HOME="$config" "$@" "${pin[@]}" "$program" >/dev/null 2>&1 &
  fi
  app_pid=$!
}
stop_app() { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=; }
title_of() { [ "$1" = bare ] && echo Bare || echo Frostvel; }

# run_one KIND PROGRAM SPEED FILL W H: prints "ticks/s frames/s cpu% server_cpu% peak_kB worst_tick_us
# worst_tick_cpu_us"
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
  local id; id=$(window_of "$title") || { echo "0 0 0 0 0 0 0"; kill $app_pid; wait $app_pid 2>/dev/null || true; app_pid=; return; }
  [ "$fill" = 1 ] && xdotool windowmove "$id" 0 0 windowsize "$id" "$w" "$h"
  sleep 1
  local c0 f0 t0 x0 s0 c1 f1 w1 u1 t1 x1 s1
  read -r c0 f0 _ _ < <(counts $app_pid "$log"); t0=$(cpu_ticks $app_pid); x0=$(cpu_ticks $xvfb_pid); s0=$(date +%s%N)
  sleep "$seconds"
  read -r c1 f1 w1 u1 < <(counts $app_pid "$log"); t1=$(cpu_ticks $app_pid); x1=$(cpu_ticks $xvfb_pid); s1=$(date +%s%N)
  local peak; peak=$(awk '/VmHWM/ {print $2}' /proc/$app_pid/status)
  kill $app_pid; wait $app_pid 2>/dev/null || true; app_pid=
  awk -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v ns=$((s1 - s0)) -v hz="$hz" -v p="$peak" -v w="${w1:-0}" -v u="${u1:-0}" \
    'BEGIN { s = ns / 1e9; printf "%.1f %.1f %.1f %.1f %d %.1f %.1f\n", c / s, f / s, 100 * t / hz / s, 100 * x / hz / s, p, w / 1e3, u / 1e3 }'
}

# idle KIND PROGRAM: wakeups per second of the program once nothing moves: the game after its
# match has ended (the probe blocks player 1's top row), the bare window without its timer
idle() {
  local kind=$1 program=$2 log=$work/ticks
  if [ "$kind" = bare ]; then
    "${pin[@]}" "$program" startup >/dev/null 2>&1 &
    app_pid=$!
  else
    launch "$kind" "$program" 30 FROSTVEL_TICK_LOG="$log" FROSTVEL_PROBE_END_MATCH=1
  fi
  window_of "$(title_of "$kind")" >/dev/null || { echo 0; stop_app; return; }
  if [ "$kind" = bare ]; then sleep 1; else
    local last=-1 now
    for _ in $(seq 100); do   # until the ticks stop: the match has ended
      sleep 0.2; read -r now _ < <(counts $app_pid "$log")
      [ "$now" = "$last" ] && break; last=$now
    done
    sleep 0.5
  fi
  local w0 s0 w1 s1
  w0=$(wakeups $app_pid); s0=$(date +%s%N)
  sleep "$idle_seconds"
  w1=$(wakeups $app_pid); s1=$(date +%s%N)
  stop_app
  awk -v w=$((w1 - w0)) -v ns=$((s1 - s0)) 'BEGIN { printf "%.1f\n", w / (ns / 1e9) }'
}

# pacing PROGRAM: STALLS stalls of 35 to 95 ms at GameSpeed 30 (the program stopped and
# continued), 3 s apart; prints "stalls paired long" over the 99 ticks after each stall's
# catch-up: ticks under 2 ms after the one before although that one came on time (not after a
# wait of an interval or more, which a busy machine can cause and the clock makes up), and gaps
# over 45 ms
pacing() {
  local program=$1 log=$work/ticks times=$work/times
  # An older build knows no tick times, and SIGUSR2 would end it.
  grep -qa FROSTVEL_TICK_TIMES "$program" || { echo "0 0 0"; return; }
  launch game "$program" 30 FROSTVEL_TICK_LOG="$log" FROSTVEL_TICK_TIMES="$times"
  window_of Frostvel >/dev/null || { echo "0 0 0"; stop_app; return; }
  sleep 1
  local i
  for i in $(seq "$stalls"); do
    kill -STOP $app_pid; sleep "$(awk -v i="$i" -v n="$stalls" 'BEGIN { printf "%.3f", 0.035 + 0.06 * (i - 1) / (n > 1 ? n - 1 : 1) }')"
    kill -CONT $app_pid; sleep 3
  done
  : >"$times"; kill -USR2 $app_pid
  for _ in $(seq 100); do [ -s "$times" ] && break; sleep 0.01; done
  sleep 0.2
  stop_app
  awk 'NR > 1 { gap = ($1 - prev) / 1e6; gaps[++n] = gap } { prev = $1 }
       END {
         stalls = 0; paired = 0; long = 0
         for (i = 1; i <= n; i++) {
           if (gaps[i] < 33) continue
           stalls++
           j = i + 1; while (j <= n && gaps[j] < 2) j++        # the catch-up: late ticks at once
           for (k = j; k < j + 99 && k <= n; k++) { if (gaps[k] < 2 && gaps[k - 1] >= 2 && gaps[k - 1] < 28) paired++; if (gaps[k] > 45) long++ }
           i = j
         }
         printf "%d %d %d\n", stalls, paired, long
       }' "$times"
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
statsf2() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ratio "A VALUES" "B VALUES": the ratio of the medians, and the range of the run-by-run ratios
# of the interleaved runs
ratio() {
  local a b
  read -r -a a <<<"$1"; read -r -a b <<<"$2"
  local r=() i
  for i in "${!a[@]}"; do r+=("$(awk -v x="${a[$i]}" -v y="${b[$i]:-0}" 'BEGIN { print (y > 0 ? x / y : 0) }')"); done
  awk -v x="$(median "${a[@]}")" -v y="$(median "${b[@]}")" -v lo="$(printf '%s\n' "${r[@]}" | sort -g | head -1)" \
    -v hi="$(printf '%s\n' "${r[@]}" | sort -g | tail -1)" 'BEGIN { printf "%.2fx (%.2f-%.2f)", (y > 0 ? x / y : 0), lo, hi }'
}
statsf() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'; }

kinds="game bare"; [ -n "$other" ] && kinds="game other bare"
program_of() { case $1 in game) echo "$game";; other) echo "$other";; bare) echo "$bare";; esac; }
label_of() { case $1 in game) echo "frostvel";; other) echo "other";; bare) echo "bare";; esac; }

out=$work/table
{
  echo "Tick-rate probe: $(nproc) cores, ${seconds}s windows, medians (ranges) of $repeats interleaved runs"
  printf '%-22s %-5s %-9s %-22s %-20s %-18s %-18s %-18s %-16s %-18s %-16s\n' window speed program ticks/s frames/s "CPU %" \
    "server CPU %" "both CPU %" "both ms/frame" "worst tick us" "its CPU us"
} >"$out"
declare -A peak small_peak
for screen in $screens; do
  w=${screen%x*}; h=${screen#*x}
  start_display "$screen"
  sizes="fill"; [ "$screen" = 1920x1080 ] && sizes="start fill"
  for size in $sizes; do
    for speed in $speeds; do
      [ "$size" = start ] && [ "$speed" != 1 ] && [ "$speed" != 30 ] && continue
      declare -A tk=() fr=() cp=() sv=() bo=() pf=() wt=() wc=()
      for _ in $(seq "$repeats"); do
        for kind in $kinds; do
          read -r t f c x p wst wcp < <(run_one $kind "$(program_of $kind)" "$speed" $([ $size = fill ] && echo 1 || echo 0) "$w" "$h")
          tk[$kind]="${tk[$kind]:-} $t"; fr[$kind]="${fr[$kind]:-} $f"; cp[$kind]="${cp[$kind]:-} $c"
          sv[$kind]="${sv[$kind]:-} $x"; wt[$kind]="${wt[$kind]:-} $wst"; wc[$kind]="${wc[$kind]:-} $wcp"; bo[$kind]="${bo[$kind]:-} $(awk -v a="$c" -v b="$x" 'BEGIN { print a + b }')"
          pf[$kind]="${pf[$kind]:-} $(awk -v a="$c" -v b="$x" -v f="$f" 'BEGIN { print (f > 0 ? 10 * (a + b) / f : 0) }')"
          [ "$screen" = 3840x2160 ] && [ "$speed" = 30 ] && peak[$kind]="${peak[$kind]:-} $p"
          [ "$size" = start ] && [ "$speed" = 30 ] && small_peak[$kind]="${small_peak[$kind]:-} $p"
        done
      done
      for kind in $kinds; do
        where=$([ $size = fill ] && echo "$screen filled" || echo "640x436 on $screen")
        # shellcheck disable=SC2086
        printf '%-22s %-5s %-9s %-22s %-20s %-18s %-18s %-18s %-16s %-18s %-16s\n' "$where" "$speed" "$(label_of $kind)" \
          "$(statsf ${tk[$kind]})" "$(statsf ${fr[$kind]})" "$(statsf ${cp[$kind]})" "$(statsf ${sv[$kind]})" \
          "$(statsf ${bo[$kind]})" "$(statsf2 ${pf[$kind]})" "$(stats ${wt[$kind]})" "$(stats ${wc[$kind]})" >>"$out"
      done
      for kind in $kinds; do
        [ "$kind" = bare ] && continue
        # shellcheck disable=SC2086
        echo "  $(label_of $kind) / bare at $speed on $where: both CPU $(ratio "${bo[$kind]}" "${bo[bare]}"), both per frame $(ratio "${pf[$kind]}" "${pf[bare]}")" >>"$out"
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
if [ -n "${small_peak[game]:-}" ]; then
  for kind in $kinds; do
    # shellcheck disable=SC2086
    echo "peak memory at 640x436, $(label_of $kind): $(statsf $(printf '%s\n' ${small_peak[$kind]} | awk '{print $1 / 1024}')) MB" >>"$out"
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
for kind in $kinds; do
  [ "$kind" = bare ] && continue
  echo "  $(label_of $kind) / bare start-up: $(ratio "${up[$kind]}" "${up[bare]}")" >>"$out"
done
start_display 1920x1080
declare -A wk=()
for _ in $(seq "$repeats"); do
  for kind in $kinds; do wk[$kind]="${wk[$kind]:-} $(idle $kind "$(program_of $kind)")"; done
done
for kind in $kinds; do
  # shellcheck disable=SC2086
  echo "wakeups a second with nothing moving, $(label_of $kind): $(statsf ${wk[$kind]}) over ${idle_seconds}s, $repeats runs" >>"$out"
done
if [ "$stalls" -gt 0 ]; then
  for kind in $kinds; do
    [ "$kind" = bare ] && continue
    read -r s p l < <(pacing "$(program_of $kind)")
    echo "pacing after $s stalls of 35-95 ms at GameSpeed 30, $(label_of $kind): $p ticks under 2 ms after the last and $l gaps over 45 ms among the 99 after each catch-up" >>"$out"
  done
fi
stop_display
cat "$out"
[ -n "${SUMMARY:-}" ] && cat "$out" >>"$SUMMARY"
exit 0
