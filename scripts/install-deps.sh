#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Frostvel need.
# Idempotent: asks apt-get only for what is missing, and only updates the lists when it must.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang-14 libclang-rt-14-dev
  qt6-base-dev libgl-dev libsdl2-dev libudev-dev qt6-wayland libxxhash-dev zlib1g-dev libenet-dev
  libminiupnpc-dev libnatpmp-dev
  libnice-dev libmosquitto-dev mosquitto mosquitto-clients coturn iproute2 nftables
  libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-apps imagemagick openbox weston
  fonts-dejavu-core fonts-liberation2
  desktop-file-utils appstream dpkg-dev file
  util-linux lintian man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
