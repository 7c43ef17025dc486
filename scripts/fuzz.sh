#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ with clang and runs each for SECONDS (default 60)
# from a copy of its seed corpus in fuzz/corpus/. The committed corpus is never written to.
# Prints, per target, how many inputs ran and whether anything was found; what was found is
# kept in build-fuzz/findings/<target>/ and the fuzzer's output in build-fuzz/logs/.
# Exits 1 when a target found a crash, a hang, a leak or undefined behaviour; 2 on bad usage
# or a failed build.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]   (a whole number of seconds per target, at least 1)" >&2
  exit 2
fi

# The longest input each target is given: whole scripts for the parser; for the program a few
# hundred actions (the target bounds its polls itself); for the fast steps (x87 and software
# Real) one state and a count.
targets=(fuzz-script-parse fuzz-program fuzz-fast-step fuzz-soft-fast-step)
declare -A max_len=([fuzz-script-parse]=4096 [fuzz-program]=512 [fuzz-fast-step]=61 [fuzz-soft-fast-step]=61)

# What the fuzz build needs, installed where missing (with sudo when not run as root).
scripts/setup.sh --only cmake make clang libclang-rt-dev libpng-dev zlib1g-dev console-setup-linux

build=build-fuzz
mkdir -p "$build"
# A build-fuzz/ configured from fuzz/ alone, as it once was, is started afresh.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if ! cmake --preset fuzz >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "fuzz: configuring $build failed" >&2
  exit 2
fi
if ! cmake --build --preset fuzz -j "$(nproc)" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "fuzz: building $build failed" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/logs"

failed=0
for target in "${targets[@]}"; do
  corpus=$work/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/*
  cp fuzz/corpus/"$target"/* "$corpus"/

  # The program writes its text screen to stdout: -close_fd_mask=1 silences it.
  status=0
  "$build/$target" "$corpus" \
    -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]}" \
    -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/" \
    </dev/null >"$log" 2>&1 || status=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -type f | sort)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    failed=1
    echo "$target: ${runs:-?} executions, FOUND (fuzzer exit $status)"
    for file in $found; do echo "  $file"; done
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz-|.*runtime error)' "$log" | head -n 5 | sed 's/^/  /' || true
    echo "  log: $log"
  else
    echo "$target: ${runs:-?} executions, nothing found"
  fi
done
exit "$failed"
