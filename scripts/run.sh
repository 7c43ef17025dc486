#!/usr/bin/env bash
# Installs what building and running need where it is missing, builds the programs (without
# the tests and benchmarks), and starts the explorer in a window in the directory this was
# called from, where Print Screen saves its pictures.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
(cd "$repo" && cmake --preset default -DVDP_TESTS=OFF -DVDP_BENCH=OFF >/dev/null &&
  cmake --build --preset default -j "$(nproc)")
exec "$repo/build/vdp" "$@"
