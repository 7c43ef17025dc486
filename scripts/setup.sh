#!/usr/bin/env bash
# Installs the Debian packages vdp needs to build and run, where they are missing; with
# --test also those the tests, the benchmarks and the package checks need; with --web those of
# the browser build and its checks; with --only exactly the packages named (the fuzz and arm64
# scripts' own lists). Uses sudo when not run as root.
#
#   scripts/setup.sh [--test | --web | --only PACKAGE...]
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev console-setup-linux libboost-dev
)
test_packages=(
  libgtest-dev libbenchmark-dev libmpfr-dev
  xvfb xauth xdotool
  help2man man-db lintian desktop-file-utils appstream
)
web_packages=(emscripten nodejs chromium python3 g++ cmake make zlib1g-dev console-setup-linux libboost-dev)
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  --web) packages=("${web_packages[@]}") ;;
  --only) shift; packages=("$@") ;;
  *) echo "usage: scripts/setup.sh [--test | --web | --only PACKAGE...]" >&2; exit 2 ;;
esac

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
