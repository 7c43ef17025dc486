#!/usr/bin/env bash
# Installs the Debian packages vdp needs to build and run, where they are missing; with
# --test also those the tests, the benchmarks and the package checks need; with --web those of
# the browser build; with --web-test also the browser the page's checks drive; with --only
# exactly the packages named (the fuzz and arm64 scripts' own lists). Uses sudo when not run as
# root, and waits for another apt or dpkg (a desktop's updater just after boot) to finish.
#
#   scripts/setup.sh [--test | --web | --web-test | --only PACKAGE...]
set -euo pipefail

# What every build needs: the compiler, the font's source, Boost's headers.
common_packages=(g++ cmake make zlib1g-dev console-setup-linux libboost-dev)
packages=("${common_packages[@]}" pkg-config libsdl2-dev libpng-dev)
test_packages=(
  libgtest-dev libbenchmark-dev libmpfr-dev python3-scipy
  xvfb xauth xdotool
  help2man man-db lintian desktop-file-utils appstream
)
web_packages=("${common_packages[@]}" libpng-dev emscripten nodejs python3)
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  --web) packages=("${web_packages[@]}") ;;
  --web-test) packages=("${web_packages[@]}" chromium) ;;
  --only) shift; packages=("$@") ;;
  *) echo "usage: scripts/setup.sh [--test | --web | --web-test | --only PACKAGE...]" >&2; exit 2 ;;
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
# Up to ten minutes for a lock held by another apt or dpkg, instead of failing at once.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq "${missing[@]}" </dev/null
