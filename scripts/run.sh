#!/usr/bin/env bash
# Installs what building and running need where it is missing, builds the programs alone (no
# tests, benchmarks or package files) in build-run/, and starts the explorer in a window in the
# directory this was called from, where Print Screen saves its pictures. Arguments go to vdp.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
cmake -S "$repo" -B "$repo/build-run" -DCMAKE_BUILD_TYPE=Release \
  -DVDP_TESTS=OFF -DVDP_BENCH=OFF -DVDP_PACKAGE=OFF >/dev/null
cmake --build "$repo/build-run" -j "$(nproc)" --target vdp
exec "$repo/build-run/vdp" "$@"
