#!/usr/bin/env bash
# The peak memory (VmHWM) of vdp-script on scripts that never end or hold one huge line: a run
# line, a type line and a key line repeated without end, and type lines of 1 MB each. Each
# runs for SECONDS and is then stopped; a script of any length must stay in the same few
# megabytes.
#
#   scripts/peak-memory.sh [VDP-SCRIPT] [SECONDS] [LIMIT-KB]
# Prints one line per script; exits 1 when any peak is above LIMIT-KB (default 16384).
set -euo pipefail
exe=${1:-build/vdp-script}
seconds=${2:-5}
limit=${3:-16384}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 1 MB of keys on one line (the longest a line may be, its command and blank included).
big=$(head -c $((1024 * 1024 - 5)) /dev/zero | tr '\0' a)
feed_big() { while :; do printf 'type %s\n' "$big"; done; }

peak() {
  local name=$1
  shift
  "$@" | "$exe" >/dev/null 2>&1 &
  local pid=$!
  sleep "$seconds"
  # $! is the pipeline's last command: vdp-script itself.
  local kb
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-24s %8s KB peak\n' "$name" "$kb"
  [ "${kb:-0}" -le "$limit" ]
}

status=0
peak "yes 'run 1'" yes 'run 1' || status=1
peak "yes 'type a'" yes 'type a' || status=1
peak "yes 'key Space'" yes 'key Space' || status=1
peak "type lines of 1 MB" feed_big || status=1
exit $status
