#!/usr/bin/env bash
# Runs two builds of vdp-script on the same scripts and checks that their --trace, --log and
# --png outputs are byte for byte the same. A script may have a .args file beside it with
# further options for both runs. The candidate may be a command with a runner in front (an
# emulator), given as one word list in CANDIDATE.
#
#   scripts/compare-runs.sh REFERENCE-EXE "CANDIDATE [ARGS]" SCRIPT...
# Prints one line per script; exits 1 when any output differs.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: scripts/compare-runs.sh REFERENCE-EXE \"CANDIDATE-COMMAND\" SCRIPT..." >&2
  exit 2
fi
reference=$1
read -r -a candidate <<<"$2"
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: the three outputs' checksums (the trace of a long run is large: hashed, then gone).
run() {
  local tag=$1 script=$2
  shift 2
  local extra=()
  [ -f "${script%.txt}.args" ] && read -r -a extra <"${script%.txt}.args"
  local status=0
  "$@" --trace "$work/$tag.trace" --log "$work/$tag.log" --png "$work/$tag.png" "${extra[@]}" "$script" \
    </dev/null >"$work/$tag.out" 2>&1 || status=$?
  echo "exit $status"
  for kind in trace log png; do
    if [ -f "$work/$tag.$kind" ]; then sha256sum <"$work/$tag.$kind"; else echo "no $kind"; fi
    rm -f "$work/$tag.$kind"
  done
}

failed=0
for script in "$@"; do
  a=$(run reference "$script" "$reference")
  b=$(run candidate "$script" "${candidate[@]}")
  if [ "$a" == "$b" ]; then
    echo "same: $script"
  else
    failed=1
    echo "DIFFERENT: $script"
    diff <(echo "$a") <(echo "$b") | sed 's/^/  /' || true
  fi
done
exit "$failed"
