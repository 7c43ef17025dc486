#!/usr/bin/env bash
# Installs the Debian packages vdp needs to build, run and test, where they are missing.
# Uses sudo when not run as root.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev console-setup-linux
  libgtest-dev libbenchmark-dev libboost-dev
  xvfb xauth xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
