#!/usr/bin/env bash
# Long runs compared byte for byte between two builds of vdp-script: PASSES passes (default
# 10^7) from the start state and with K = 0.5, 5 and 10. A check run by hand (it takes a while
# and writes traces of about a gigabyte each, hashed and removed as it goes).
#
#   scripts/long-runs.sh [PASSES] [REFERENCE-EXE] ["CANDIDATE-COMMAND"]
# Defaults: build/vdp-script against build-soft/vdp-script.
set -euo pipefail
cd "$(dirname "$0")/.."
passes=${1:-10000000}
reference=${2:-build/vdp-script}
candidate=${3:-build-soft/vdp-script}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'run %s\n' "$passes" >"$work/start.txt"
for k in 0.5 5 10; do
  printf 'run 1\ntype m\ntype k\ntype %s\nkey Enter\nkey Esc\nrun %s\n' "$k" "$passes" >"$work/k-$k.txt"
done
scripts/compare-runs.sh "$reference" "$candidate" "$work/start.txt" "$work"/k-*.txt
