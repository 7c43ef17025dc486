#!/usr/bin/env bash
# Fails on any project include that runs up a floor. From the ground up: model/, platform/,
# display/, interaction/, app/; beside them instruments/ and views/, which include neither
# each other; host/ above both; the backends on top, which include of the rest only platform/,
# the host's header and the program's entry. app/main.cpp is the window program's main and
# stands on top with the programs of tools/.
#
#   scripts/check-floors.sh [ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# The folders a folder may include, besides itself.
declare -A may=(
  [model]=""
  [platform]=""
  [display]="model platform"
  [interaction]="model platform display"
  [app]="model platform display interaction"
  [instruments]="model platform display interaction app"
  [views]="model platform display interaction app"
  [host]="model platform display interaction app instruments views"
)
# What a backend may include besides platform/ and its own folder.
backend_may="host/host.h app/program.h"

bad=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  rest=${rest#*:}
  target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$rest")
  [[ -z $target || $target != */* ]] && continue
  floor=${file%%/*}
  to=${target%%/*}
  [[ -d $to ]] || continue  # a header of a library, not of a floor
  ok=0
  if [[ $file == app/main.cpp ]]; then
    ok=1
  elif [[ $floor == backends ]]; then
    own=$(cut -d/ -f1-2 <<<"$file")
    if [[ $to == platform || $target == "$own"/* ]]; then
      ok=1
    else
      for allowed in $backend_may; do [[ $target == "$allowed" ]] && ok=1; done
    fi
  elif [[ -v may[$floor] ]]; then
    [[ $to == "$floor" ]] && ok=1
    for allowed in ${may[$floor]}; do [[ $to == "$allowed" ]] && ok=1; done
  else
    ok=1  # tools/, tests/, bench/, fuzz/: programs on top of everything
  fi
  if ((!ok)); then
    echo "$file includes $target, which is not below it" >&2
    bad=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
           model platform display interaction app instruments views host backends)
if ((bad)); then
  exit 1
fi
echo "every include stands on a floor below its own"
