#!/usr/bin/env bash
# `make servers`: the meeting server (mosquitto) and the relay (coturn) with the configuration
# of share/servers/, on 127.0.0.1:1883 and 127.0.0.1:3478, in the foreground until stopped
# (Ctrl+C), so that two games on this machine can meet by code. Set MeetingServer=127.0.0.1,
# Relay=127.0.0.1, RelayUser=frostvel and RelayPassword=frostvel in their settings files.
set -uo pipefail
servers=$(cd "$(dirname "$0")/../share/servers" && pwd)
work=$(mktemp -d)
for tool in mosquitto turnserver; do
  command -v "$tool" >/dev/null || { echo "make servers: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
sed "s|^acl_file .*|acl_file $servers/mosquitto.acl|" "$servers/mosquitto.conf" > "$work/mosquitto.conf"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 0' INT TERM
mosquitto -c "$work/mosquitto.conf" & pids+=($!)
# The relay's own state (its user database, its pid) stays in the scratch folder.
turnserver -c "$servers/turnserver.conf" --pidfile "$work/turnserver.pid" --userdb "$work/turnserver.db" & pids+=($!)
echo "make servers: meeting server on 127.0.0.1:1883, relay on 127.0.0.1:3478; Ctrl+C stops both"
# Either ending ends both.
wait -n
