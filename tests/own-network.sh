#!/bin/sh
# Runs one test program in a network namespace of its own that has only loopback, so that nothing
# a test sends can leave this machine, whatever it asks for: root gets a new network namespace,
# anyone else a new user namespace with it, where the program then runs under the caller's own
# user and group again (so that permissions are what they are outside). CTest starts every test
# through this (the test programs' CROSSCOMPILING_EMULATOR); a test program started by hand runs
# through it the same way: tests/own-network.sh build/tests/frostvel_unit_tests --gtest_filter=...
# Where no namespace can be made, the test fails and says why; it never runs outside one.
# A test may make links of its own inside (veth pairs, bridges): the check below runs before it.
set -eu
fail() { echo "own-network: $*" >&2; exit 1; }
self=$(readlink -f "$0")

if [ "${1:-}" = --inside ]; then
  outside=$2
  shift 2
  [ "$(readlink /proc/self/ns/net)" != "$outside" ] || fail "still in the network namespace it was started in"
  command -v ip >/dev/null || fail "no ip command to bring up loopback (Debian package iproute2)"
  ip link set lo up || fail "could not bring up loopback in the new namespace"
  # /proc/net/dev lists the interfaces of the namespace this process is in: two header lines,
  # then one line per interface.
  others=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); if ($1 != "lo") print $1 }' /proc/net/dev | tr '\n' ' ')
  [ -z "$others" ] || fail "the test's namespace has interfaces besides loopback: $others"
  if [ -n "${FROSTVEL_OWN_NETWORK_IDS:-}" ]; then
    ids=$FROSTVEL_OWN_NETWORK_IDS
    unset FROSTVEL_OWN_NETWORK_IDS
    exec unshare --user --map-user="${ids%:*}" --map-group="${ids#*:}" -- "$@"
  fi
  exec "$@"
fi

[ $# -gt 0 ] || fail "usage: own-network.sh PROGRAM [ARGUMENT...]"
# Listing a program's tests (CTest's discovery, while building) runs none of them.
for argument in "$@"; do
  [ "$argument" != --gtest_list_tests ] || exec "$@"
done

outside=$(readlink /proc/self/ns/net)
if [ "$(id -u)" -eq 0 ]; then
  made=$(unshare --net -- true 2>&1) ||
    fail "cannot make a network namespace (unshare --net as root: $made); the test does not run outside one"
  exec unshare --net -- "$self" --inside "$outside" "$@"
fi
made=$(unshare --map-root-user --net -- true 2>&1) ||
  fail "cannot make a network namespace without root (unshare --map-root-user --net: $made); run the tests as root, or allow user namespaces (sysctl kernel.unprivileged_userns_clone=1, user.max_user_namespaces > 0); the test does not run outside one"
export FROSTVEL_OWN_NETWORK_IDS="$(id -u):$(id -g)"
exec unshare --map-root-user --net -- "$self" --inside "$outside" "$@"
