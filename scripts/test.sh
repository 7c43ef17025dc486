#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake --preset default -DVDP_TESTS=ON -DVDP_BENCH=ON
cmake --build --preset default -j "$(nproc)"
ctest --preset default
