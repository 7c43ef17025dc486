#!/usr/bin/env bash
# The peak memory of vdp-script on a long generated script read through a pipe, beside the same
# program on a one-line script: the script is read as a stream, so the two should be close
# whatever the length. Each further VDP_SCRIPT given is measured the same way, side by side.
#
#   bench/streamed_script.sh [LINES] [VDP_SCRIPT]...   (default 10^8 lines, build/vdp-script)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-100000000}
shift || true
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(build/vdp-script)

# Peak resident memory in KB of one run, as /usr/bin/time -v tells it.
peak() {
  local exe=$1 count=$2 log
  log=$(mktemp)
  # yes ends by the broken pipe; only the program's own status counts.
  yes 'run 1' | head -n "$count" | /usr/bin/time -v "$exe" >/dev/null 2>"$log" || true
  if ! grep -q '^\s*Exit status: 0$' "$log"; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$log"
  rm -f "$log"
}

for exe in "${programs[@]}"; do
  one=$(peak "$exe" 1)
  start=$(date +%s.%N)
  long=$(peak "$exe" "$lines")
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  ratio=$(echo "scale=2; $long / $one" | bc)
  printf "%s: %s lines peak %s KB, 1 line %s KB: ratio %.2f (%.1f s)\n" "$exe" "$lines" "$long" "$one" "$ratio" "$seconds"
done
