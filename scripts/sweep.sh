#!/usr/bin/env bash
# Runs a grid of plotted orbits, every K with every tolerance (EpsilonX = EpsilonY), as
# vdp-script jobs under GNU parallel, and collects their --cycles files into one CSV: the
# header once, then every job's lines in the order of the grid (K first, then tolerance).
# The jobs run on this machine, one per core, or on the machines of an ssh login file (each
# needs vdp-script, by default the same path as here; give another with --vdp-script).
#
#   scripts/sweep.sh [--k LIST] [--tolerances LIST] [--steps N] [--jobs N]
#                    [--sshloginfile FILE] [--vdp-script PATH] [-o FILE]
# LIST is comma-separated, each value as the menu's entry field takes it (digits, a "." and a
# leading "-"; no exponent). Defaults: --k 0.5,1,2,5,10 --tolerances 0.001,0.0001,0.00001
# --steps 1000000, the CSV on standard output.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
ks=0.5,1,2,5,10
tolerances=0.001,0.0001,0.00001
steps=1000000
jobs=
sshloginfile=
exe=$repo/build/vdp-script
out=-
usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --k) ks=${2:?--k needs a LIST}; shift 2 ;;
    --tolerances) tolerances=${2:?--tolerances needs a LIST}; shift 2 ;;
    --steps) steps=${2:?--steps needs N}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs N}; shift 2 ;;
    --sshloginfile) sshloginfile=${2:?--sshloginfile needs a FILE}; shift 2 ;;
    --vdp-script) exe=${2:?--vdp-script needs a PATH}; shift 2 ;;
    -o) out=${2:?-o needs a FILE}; shift 2 ;;
    -h | --help) usage ;;
    *) echo "sweep.sh: unknown argument '$1'" >&2; usage ;;
  esac
done
command -v parallel >/dev/null || { echo "sweep.sh: GNU parallel is missing (apt install parallel)" >&2; exit 1; }
[[ $steps =~ ^[1-9][0-9]*$ ]] || { echo "sweep.sh: --steps takes a positive whole number, not '$steps'" >&2; exit 2; }
for value in ${ks//,/ } ${tolerances//,/ }; do
  [[ $value =~ ^-?[0-9]+(\.[0-9]+)?$ ]] || { echo "sweep.sh: '$value' is not a value the entry field types" >&2; exit 2; }
done
if [ -z "$sshloginfile" ] && [ ! -x "$exe" ]; then
  echo "sweep.sh: $exe is missing: build it first (cmake --build --preset default)" >&2
  exit 1
fi

options=(--will-cite --keep-order --halt now,fail=1)
[ -n "$jobs" ] && options+=(-j "$jobs")
[ -n "$sshloginfile" ] && options+=(--sshloginfile "$sshloginfile")
# One job: the settings typed through the menu, then the run; its cycles file to standard
# output (a temporary file on the machine that runs it: the program's own output stays apart).
job='f=$(mktemp) && printf "set K %s\nset EpsilonX %s\nset EpsilonY %s\nrun %s\n" {1} {2} {2} '"$steps"' | '
job+="'$exe'"' --cycles "$f" - >/dev/null && cat "$f"; s=$?; rm -f "$f"; exit $s'

collect() {
  # shellcheck disable=SC2086
  parallel "${options[@]}" "$job" ::: ${ks//,/ } ::: ${tolerances//,/ } | awk 'NR == 1 || !/^orbit,/'
}
if [ "$out" = - ]; then
  collect
else
  collect >"$out.part"
  mv "$out.part" "$out"
fi
