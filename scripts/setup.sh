#!/usr/bin/env bash
# Installs the Debian packages vdp needs to build and run, where they are missing; with
# --test also those the tests, the benchmarks and the package checks need.
# Uses sudo when not run as root.
#
#   scripts/setup.sh [--test]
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
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac
# The browser build and its checks (scripts/web.sh, scripts/web-test.sh).
if [ -n "${WEB:-}" ]; then
  packages=(emscripten nodejs chromium python3 g++ cmake make zlib1g-dev console-setup-linux libboost-dev)
fi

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
