#!/usr/bin/env bash
# What a test's own network namespace (tests/own-network.sh) lets through: loopback, up, and no
# route to anywhere else: not a host on the internet, not the LAN's broadcast, not the router's
# multicast search. Run through the launcher, as every test is.
set -euo pipefail
fail() { echo "check-own-network: $*" >&2; exit 1; }

interfaces=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/net/dev | tr '\n' ' ')
[ "$interfaces" = "lo " ] || fail "interfaces besides loopback: $interfaces"
ip -o link show lo | grep -q '[<,]UP[,>]' || fail "loopback is down"
(exec 3<>/dev/udp/127.0.0.1/9) 2>/dev/null || fail "nothing can be sent on loopback"
for address in 192.0.2.1 8.8.8.8 255.255.255.255 239.255.255.250 224.0.0.1; do
  if route=$(ip route get "$address" 2>/dev/null); then fail "a route to $address: $route"; fi
  if (exec 3<>"/dev/udp/$address/9") 2>/dev/null; then fail "a datagram to $address could be sent"; fi
done
echo "check-own-network: loopback alone"
