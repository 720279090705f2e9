# Sourced by the scripts that start an X server of their own (bash).
# own_display SCREEN [PREFIX...]: starts Xvfb (after PREFIX, e.g. taskset -c 2) with one screen of
# SCREEN (WxHxD) on a number from a high range that no server holds, never the lowest free one
# a desktop or another run may take next; waits until the server holds the number's lock file
# and answers; exports DISPLAY and sets own_display_pid. A number taken in a race is left to the
# server that won it, and the next one tried.
own_display() {
  local screen=$1 number=$((1000 + ($$ * 16) % 29000)) lock
  shift
  for _ in $(seq 50); do
    number=$((number + 1))
    lock=/tmp/.X$number-lock
    { [ -e "$lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; } && continue
    "$@" Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
    own_display_pid=$!
    for _ in $(seq 400); do
      kill -0 "$own_display_pid" 2>/dev/null || break
      if [ "$( { tr -d ' \n' <"$lock"; } 2>/dev/null)" = "$own_display_pid" ] &&
         DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$number"
        return 0
      fi
      sleep 0.025
    done
    kill "$own_display_pid" 2>/dev/null || true
    wait "$own_display_pid" 2>/dev/null || true
  done
  own_display_pid=
  echo "no Xvfb display could be started" >&2
  return 1
}
