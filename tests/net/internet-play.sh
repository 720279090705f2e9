#!/usr/bin/env bash
# Two headless games meet by code and play a match over the internet as this test builds it:
# network namespaces of its own, with a "public" one holding the meeting server (mosquitto) and
# the relay (coturn) with the configuration of share/servers/, and each game either on the
# public network itself or at home behind a router of its own that translates addresses
# (nftables: "cone" = masquerade, "symmetric" = masquerade fully-random), which drops what comes
# in unasked as a home router does. Nothing leaves these
# namespaces. Both games must end in the same state, on the path the pairing calls for.
#   internet-play.sh FROSTVEL_BINARY SERVERS_DIR SIDE_A SIDE_B direct|relay [windows]
# With "windows", two real windows on a virtual display of the test's own play instead, and
# their replays must agree.
# SIDE is none, cone or symmetric. With "faults" in place of the path, no match is played:
# each bad case (a code nobody hosts, a meeting server or relay that does not answer or
# refuses, an offer that is garbage, too large, or from a peer that never answers) must end
# the game with status 2 and its message within its deadline; a meeting server that restarts
# while the host waits must not lose the game.
# With "load" (and the load driver, frostvel_internet_load, in place of the game): GAMES games
# (500 unless set) meet at once, and their set-up times and the servers' CPU and memory are
# printed (not part of make test).
# Exit 77 (skipped) without root or the tools.
set -uo pipefail
game=$1 servers=$2 side_a=$3 side_b=$4 want=$5 windows=${6:-}

[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for network namespaces"; exit 77; }
for tool in ip nft mosquitto mosquitto_pub turnserver; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done

# Names unique to this run, so that runs side by side (and a run inside another namespace of
# this kind) never meet.
tag="fv$$"
pub="${tag}pub"
work=$(mktemp -d)
namespaces=()
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  # Whatever still runs in the namespaces made here is this test's own.
  for ns in "${namespaces[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -n 40 "$f"; done; exit 1; }

newns() { ip netns add "$1" || fail "cannot make namespace $1"; namespaces+=("$1"); ip -n "$1" link set lo up; }
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# The public network: a bridge in the public namespace, 198.51.100.0/24 (a documentation range).
newns "$pub"
ip -n "$pub" link add br0 type bridge
ip -n "$pub" addr add 198.51.100.1/24 dev br0
ip -n "$pub" link set br0 up

# Plugs namespace $1 into the public bridge as interface "wan" with address $2.
plug() {
  local ns=$1 address=$2
  local port="p${address##*.}"
  ip link add wan netns "$ns" type veth peer name "$port" netns "$pub" || fail "cannot link $ns"
  ip -n "$pub" link set "$port" master br0 up
  ip -n "$ns" addr add "$address/24" dev wan
  ip -n "$ns" link set wan up
}

# Side $1 (a or b) of kind $2; sets game_ns to the namespace its game runs in.
make_side() {
  local side=$1 kind=$2 n
  [ "$side" = a ] && n=1 || n=2
  if [ "$kind" = none ]; then
    game_ns="${tag}g$side"; newns "$game_ns"; plug "$game_ns" "198.51.100.2$n"
    ip -n "$game_ns" route add default via 198.51.100.1
    return
  fi
  local router="${tag}r$side" home="${tag}h$side"
  newns "$router"; newns "$home"
  plug "$router" "198.51.100.1$n"
  ip link add lan netns "$router" type veth peer name eth0 netns "$home"
  ip -n "$router" addr add "10.0.$n.1/24" dev lan; ip -n "$router" link set lan up
  ip -n "$home" addr add "10.0.$n.2/24" dev eth0; ip -n "$home" link set eth0 up
  ip -n "$home" route add default via "10.0.$n.1"
  in_ns "$router" sysctl -q -w net.ipv4.ip_forward=1
  local how="masquerade"
  [ "$kind" = symmetric ] && how="masquerade fully-random"
  in_ns "$router" nft -f - <<NFT || fail "nftables cannot translate addresses here"
table ip nat {
  chain post { type nat hook postrouting priority 100; oifname "wan" $how; }
}
table ip filter {
  chain input { type filter hook input priority 0; iifname "wan" ct state established,related accept; iifname "wan" drop; }
  chain forward { type filter hook forward priority 0; iifname "wan" ct state established,related accept; iifname "wan" drop; }
}
NFT
  game_ns=$home
}
make_side a "$side_a"; ns_a=$game_ns
make_side b "$side_b"; ns_b=$game_ns

# The servers, with the recommended configuration on the public address.
sed -e 's/^listener .*/listener 1883 198.51.100.1/' -e "s|^acl_file .*|acl_file $servers/mosquitto.acl|" \
  "$servers/mosquitto.conf" > "$work/mosquitto.conf"
sed -e 's/^listening-ip=.*/listening-ip=198.51.100.1/' -e 's/^relay-ip=.*/relay-ip=198.51.100.1/' \
  "$servers/turnserver.conf" > "$work/turnserver.conf"
# Started as `ip netns exec` itself (not through a function, which would fork a shell), so
# that the pid kept is the server's.
ip netns exec "$pub" mosquitto -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 & pids+=($!)
ip netns exec "$pub" turnserver -c "$work/turnserver.conf" --pidfile "$work/turn.pid" \
  --userdb "$work/turn.db" > "$work/turnserver.log" 2>&1 & pids+=($!)

# Polls until $1 (a command) succeeds, for at most $2 tenths of a second.
await() { local tries=$2; until eval "$1"; do tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.1; done; }
await "in_ns $pub ss -ltn | grep -q 198.51.100.1:1883" 100 || fail "the meeting server did not start"
await "in_ns $pub ss -lun | grep -q 198.51.100.1:3478" 100 || fail "the relay did not start"

# A game's own settings: the servers, a fast match the computer plays on both sides; further
# lines may replace a server.
settings() {
  local side=$1 line key; shift
  declare -A given=([ComputerPlayer]=3 [GameSpeed]=10 [MeetingServer]=198.51.100.1 [Relay]=198.51.100.1
                    [RelayUser]=frostvel [RelayPassword]=frostvel)
  for line in "$@"; do given[${line%%=*}]=${line#*=}; done
  mkdir -p "$work/$side"
  { echo '[Frostvel.Settings]'; for key in "${!given[@]}"; do echo "$key=${given[$key]}"; done; } > "$work/$side/Frostvel.INI"
}
# Headless games, or windows on the display.
shown=(env QT_QPA_PLATFORM=offscreen) how=(--headless)
if [ "$windows" = windows ]; then
  command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
  # X's socket in /tmp/.X11-unix is a file: the games reach it from their namespaces.
  Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x800x24 > "$work/display" 2> "$work/xvfb.log" & pids+=($!)
  await "[ -s $work/display ]" 100 || fail "the virtual display did not start"
  shown=(env -u QT_QPA_PLATFORM DISPLAY=":$(cat "$work/display")") how=()
fi
run_game() {
  local side=$1 ns=$2; shift 2
  rm -f "$work/$side.out" "$work/$side.log"   # nothing of an earlier game is read as this one's
  ip netns exec "$ns" "${shown[@]}" XDG_CONFIG_HOME="$work/$side" XDG_DATA_HOME="$work/$side" \
    "$game" "${how[@]}" "$@" > "$work/$side.out" 2> "$work/$side.log" &
  pids+=($!)
  game_pid=$!
}
# Hosts as side a and sets code to the code it printed.
host() {
  run_game a "$ns_a" --host --internet "$@"
  host_pid=$game_pid
  await "grep -q '^code ' $work/a.out" 150 || fail "the host printed no code"
  code=$(sed -n 's/^code //p' "$work/a.out" | head -n 1)
  [[ "$code" =~ ^[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}$ ]] || fail "not a code: '$code'"
}
# Waits at most $2 tenths of a second for game $1 to end with status 2 and say $3 on side $4.
expect_refusal() {
  local pid=$1 tenths=$2 message=$3 side=$4 status
  await "! kill -0 $pid 2>/dev/null" "$tenths" || fail "side $side did not end in time (wanted: $message)"
  wait "$pid"; status=$?
  [ "$status" -eq 2 ] || fail "side $side ended with $status (wanted 2: $message)"
  grep -qF "$message" "$work/$side.log" || fail "side $side did not say: $message"
  echo "ok: $message"
}

# The host's offer is gone from the broker once it has left ($1: how it left).
code_gone() {
  local left
  left=$(ip netns exec "$ns_b" mosquitto_sub -h 198.51.100.1 -u "${code/-/}" -t "frostvel/${code/-/}/host" -C 1 -W 2 2>/dev/null)
  [ -z "$left" ] || fail "the code stayed on the meeting server after $1"
  echo "ok: the code is gone after $1"
}

# CPU seconds and peak memory (KiB) of process $1.
usage() {
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo "$ticks $(awk '/^VmHWM:/ { print $2 }' "/proc/$1/status")"
}

if [ "$want" = load ]; then
  games=${GAMES:-500} per=40
  ulimit -n "$(ulimit -Hn)"
  broker_pid=${pids[0]} relay_pid=${pids[1]}
  drivers=()
  for ((first = 0; first < games; first += per)); do
    n=$((games - first < per ? games - first : per))
    ip netns exec "$ns_a" "$game" host "$n" 198.51.100.1 198.51.100.1 > "$work/host-$first.out" 2> "$work/host-$first.log" &
    pids+=($!); drivers+=($!)
  done
  await "[ \$(cat $work/host-*.out | grep -c '^code ') -ge $games ]" 1200 ||
    fail "the hosts printed only $(cat "$work"/host-*.out | grep -c '^code ') codes"
  read -r broker_before _ < <(usage "$broker_pid"); read -r relay_before _ < <(usage "$relay_pid")
  started=$(date +%s.%N)
  joiners=()
  for out in "$work"/host-*.out; do
    ip netns exec "$ns_b" "$game" join "$out" 198.51.100.1 198.51.100.1 > "${out/host-/join-}" 2> "${out/host-/join-}.log" &
    pids+=($!); joiners+=($!)
  done
  for pid in "${joiners[@]}"; do await "! kill -0 $pid 2>/dev/null" 1300 || fail "the joiners did not end in time"; done
  ended=$(date +%s.%N)
  read -r broker_after broker_peak < <(usage "$broker_pid"); read -r relay_after relay_peak < <(usage "$relay_pid")
  for pid in "${drivers[@]}"; do await "! kill -0 $pid 2>/dev/null" 300; done
  hz=$(getconf CLK_TCK)
  cat "$work"/host-*.log "$work"/join-*.log | sort | uniq -c | sort -rn | head -n 5
  sed -n 's/^linked //p' "$work"/join-*.out | sort -n | awk -v games="$games" '
    { ms[NR] = $1 } END { p99 = int(NR * 0.99) + 1; if (p99 > NR) p99 = NR
      printf "set-up of %d games: %d linked, median %d ms, p99 %d ms, slowest %d ms\n",
      games, NR, ms[int(NR * 0.5) + 1], ms[p99], ms[NR] }'
  awk -v b0="$broker_before" -v b1="$broker_after" -v r0="$relay_before" -v r1="$relay_after" -v hz="$hz" \
      -v bp="$broker_peak" -v rp="$relay_peak" -v s="$started" -v e="$ended" 'BEGIN {
    printf "joining took %.1f s: broker %.2f CPU s, peak %d KiB; relay %.2f CPU s, peak %d KiB\n",
           e - s, (b1 - b0) / hz, bp, (r1 - r0) / hz, rp }'
  exit 0
fi

if [ "$want" = faults ]; then
  settings a; settings b
  run_game b "$ns_b" --join 2222-2222
  expect_refusal "$game_pid" 150 "No game has the code 2222-2222." b
  settings b "MeetingServer=198.51.100.99"   # nobody is there
  run_game b "$ns_b" --join 2222-2222
  expect_refusal "$game_pid" 150 "The meeting server 198.51.100.99 does not answer." b
  settings b "RelayPassword=not-the-password"
  run_game b "$ns_b" --join 2222-2222
  expect_refusal "$game_pid" 150 "The relay 198.51.100.1 did not answer, or refused this game." b
  settings b "Relay=198.51.100.99"
  run_game b "$ns_b" --join 2222-2222
  expect_refusal "$game_pid" 150 "The relay 198.51.100.99 did not answer, or refused this game." b
  # Offers left on the host's topic by someone who knows the code.
  answer() { ip netns exec "$ns_b" mosquitto_pub -h 198.51.100.1 -u "${code/-/}" -t "frostvel/${code/-/}/join" -q 1 "$@"; }
  host; answer -m 'frostvel-ice 1 and then nonsense'
  expect_refusal "$host_pid" 50 "The other game's offer cannot be read." a
  code_gone "a failure"
  host; kill -9 "$host_pid"; wait "$host_pid" 2>/dev/null
  code_gone "the host vanished"
  host; answer -s < <(head -c 3000 /dev/zero | tr '\0' 'c')
  expect_refusal "$host_pid" 50 "The other game's offer is too large." a
  printf 'frostvel-ice 1\nu abcd\np abcdefghijklmnopqrstuvwxyz\nc 1 2130706431 198.51.100.77 9 host\n' > "$work/offer"
  host; answer -f "$work/offer"
  expect_refusal "$host_pid" 300 "No way to the other player was found." a
  # The meeting server restarts (and forgets every message) while the host waits: the host
  # signs in again, leaves its offer anew, and the game can still be joined.
  host --max-ticks 100
  kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null
  ip netns exec "$pub" mosquitto -c "$work/mosquitto.conf" >> "$work/mosquitto.log" 2>&1 & pids+=($!)
  await "ip netns exec $pub mosquitto_sub -h 198.51.100.1 -u ${code/-/} -t frostvel/${code/-/}/host -C 1 -W 1 >/dev/null 2>&1" 150 ||
    fail "the host did not leave its offer again"
  settings b
  run_game b "$ns_b" --join "$code"
  await "! kill -0 $game_pid 2>/dev/null && ! kill -0 $host_pid 2>/dev/null" 600 || fail "the games did not end after the restart"
  wait "$game_pid" || fail "the joiner failed after the meeting server restarted"
  echo "ok: joined after the meeting server restarted"
  exit 0
fi

settings a; settings b
host --max-ticks 300
run_game b "$ns_b" --join "$code"
joiner_pid=$game_pid

if [ "$windows" = windows ]; then
  # A window stays open after its match: done when both have kept their replay.
  replays() { ls "$work"/a/frostvel/replays/*.frostvel-replay "$work"/b/frostvel/replays/*.frostvel-replay 2>/dev/null | wc -l; }
  await "[ \$(replays) -eq 2 ]" 600 || fail "the windows kept no replays in time"
  line_a=$("$game" --check-replay "$(ls "$work"/a/frostvel/replays/*.frostvel-replay)")
  line_b=$("$game" --check-replay "$(ls "$work"/b/frostvel/replays/*.frostvel-replay)")
  [ -n "$line_a" ] && [ "$line_a" = "$line_b" ] || fail "the windows disagree: '$line_a' and '$line_b'"
else
# Bounded: a match of 300 ticks at 10 ms, the meeting and ICE's deadlines.
await "! kill -0 $host_pid 2>/dev/null && ! kill -0 $joiner_pid 2>/dev/null" 600 || fail "the games did not end in time"
wait "$host_pid"; host_exit=$?
wait "$joiner_pid"; joiner_exit=$?
[ "$host_exit" -eq 0 ] || fail "the host ended with $host_exit"
[ "$joiner_exit" -eq 0 ] || fail "the joiner ended with $joiner_exit"
line_a=$(grep ' ticks, state ' "$work/a.out")
line_b=$(grep ' ticks, state ' "$work/b.out")
[ -n "$line_a" ] && [ "$line_a" = "$line_b" ] || fail "the games disagree: '$line_a' and '$line_b'"
fi
case $want in
  direct) pattern='Connected directly' ;;
  relay) pattern='Connected through the relay' ;;
esac
for side in a b; do
  last=$(grep -E 'Connected (directly|through the relay)' "$work/$side.log" | tail -n 1)
  [[ "$last" == *"$pattern"* ]] || fail "side $side took the wrong path: '$last', not $want"
done
code_gone "the match started"
echo "ok: $side_a with $side_b, $want: $line_a"
