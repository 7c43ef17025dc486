#!/usr/bin/env bash
# Formats every C++ source of the project with clang-format and the project's .clang-format;
# with --check changes nothing, lists the files that are not formatted and exits 1 if any.
#
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --only clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
case "${1:-}" in
  "") clang-format -i "${files[@]}" ;;
  --check)
    status=0
    for f in "${files[@]}"; do
      if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (scripts/format.sh formats it)"
        status=1
      fi
    done
    exit "$status" ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
