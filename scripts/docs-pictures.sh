#!/usr/bin/env bash
# Makes every picture in docs/ and every figure the docs quote, from vdp-script.
#
#   scripts/docs-pictures.sh [--check] [--vdp-script PROGRAM]
#
# A picture docs/NAME.png is made from the script docs/pictures/NAME.txt, whose line
# "#options OPTION..." gives vdp-script's options, the last of them the picture's own
# (--png or --views-png), to which the file's name is added. A figure is a value the docs
# quote inside <!--NAME-->...<!--/--> in README.md and docs/*.md; the figures are computed
# below from vdp-script's trace and --cycles files, and written between those marks.
#
# Without --check the pictures and figures are written in place. With --check they are made
# in a temporary folder and compared with the committed ones: each picture or figure that
# differs is named, and the exit status is 1. PROGRAM is build/vdp-script by default.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
check=false
program="$repo/build/vdp-script"
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=true ;;
    --vdp-script) program="$2"; shift ;;
    --vdp-script=*) program="${1#*=}" ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "docs-pictures.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$program" ] || { echo "docs-pictures.sh: no $program (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# --- Pictures ------------------------------------------------------------------------------
for script in "$repo"/docs/pictures/*.txt; do
  name=$(basename "$script" .txt)
  options=$(sed -n 's/^#options //p' "$script")
  [ -n "$options" ] || { echo "docs-pictures.sh: $script has no #options line" >&2; exit 2; }
  # shellcheck disable=SC2086  # the options are words
  "$program" $options "$work/$name.png" "$script" ||
    { echo "docs-pictures.sh: vdp-script failed on docs/pictures/$name.txt" >&2; exit 2; }
  if $check; then
    if ! cmp -s "$work/$name.png" "$repo/docs/$name.png"; then
      echo "docs/$name.png differs from what docs/pictures/$name.txt makes"
      failed=1
    fi
  else
    cp "$work/$name.png" "$repo/docs/$name.png"
  fi
done
# A picture in docs/ that no script makes would drift unseen.
for picture in "$repo"/docs/*.png; do
  name=$(basename "$picture" .png)
  if [ ! -f "$repo/docs/pictures/$name.txt" ]; then
    echo "docs/$name.png has no docs/pictures/$name.txt to make it"
    failed=1
  fi
done

# --- Figures -------------------------------------------------------------------------------
: >"$work/figures"
figure() { printf '%s\t%s\n' "$1" "$2" >>"$work/figures"; }
# The accepted steps of the last trajectory of a trace ("X Y Step" after its restart line).
last_orbit() { awk '/^restart/ { n = 0; next } { line[n++] = $0 } END { for (i = 0; i < n; ++i) print line[i] }' "$1"; }
# The last cycle's period against the true one's, as the strip's "off by" gives it: a signed
# percentage of three significant digits.
off_by() {
  awk -F, 'NR > 1 && $8 != "" { p = $8; r = $12 } END { printf "%+.3g %%", 100 * (p - r) / r }' "$1"
}

# From the origin: the first step, x + y·h + h²/2 for x.
echo "run 5" | "$program" --trace "$work/origin.trace" -
read -r x y h < <(last_orbit "$work/origin.trace" | head -1)
figure origin-h "$(awk -v v="$h" 'BEGIN { printf "%.3g", v }')"
figure origin-x "$(awk -v v="$x" 'BEGIN { printf "%.3g", v }')"
figure origin-y "$(awk -v v="$y" 'BEGIN { printf "%.3g", v }')"

# The plotted period against the true one at a few K, with the default tolerances.
for K in 2 10 20 30; do
  printf 'set K %s\nrun 400000\n' "$K" | "$program" --cycles "$work/k$K.csv" -
  figure "off-k$K" "$(off_by "$work/k$K.csv")"
  figure "true-period-k$K" "$(awk -F, 'NR == 2 { printf "%.10g", $12 }' "$work/k$K.csv")"
done

# The first five minutes' strip: off by.
"$program" --cycles "$work/first.csv" "$repo/docs/pictures/first-minutes.txt"
figure off-first "$(off_by "$work/first.csv")"

# K = 50: where the orbit comes to rest, x's speed there and the true slow branch's y.
"$program" --trace "$work/k50.trace" --cycles "$work/k50.csv" "$repo/docs/pictures/stall-k50.txt"
read -r x y h < <(last_orbit "$work/k50.trace" | tail -1)
figure k50-x "$(awk -v v="$x" 'BEGIN { printf "%.5g", v }')"
figure k50-y "$(awk -v v="$y" 'BEGIN { printf "%.3g", v }')"
figure k50-h "$(awk -v v="$h" 'BEGIN { printf "%.3g", v }')"
figure k50-speed "$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%.2g", y + h / 2 }')"
figure k50-true-y "$(awk -v x="$x" 'BEGIN { printf "%.3g", x / (50 * (1 - x * x)) }')"
figure k50-since "$(awk -F, 'NR == 2 { printf "%.6g", $6 }' "$work/k50.csv")"
# The strip's stalled line: x's mean speed and the mean step over the last complete block of
# 1024 steps since the orbit's start.
read -r speed h < <(awk '/^restart/ { n = 0; x0 = $2; next } { x[++n] = $1; h[n] = $3 }
  END { e = int(n / 1024) * 1024; s = e - 1024; t = 0; for (i = s + 1; i <= e; ++i) t += h[i]
        printf "%.2g %.3g\n", (x[e] - (s ? x[s] : x0)) / t, t / 1024 }' "$work/k50.trace")
figure k50-block-speed "$speed"
figure k50-block-h "$h"
# Lower tolerances: the orbit goes round, its period still long.
printf 'set K 50\nset EpsilonX 0.0001\nset EpsilonY 0.0001\nrun 3000000\n' | "$program" --cycles "$work/k50e4.csv" -
figure k50-e4-off "$(off_by "$work/k50e4.csv")"

# Each mark in the docs: its figure written in, or compared.
for doc in "$repo"/README.md "$repo"/docs/*.md; do
  [ -f "$doc" ] || continue
  perl -e '
    my ($doc, $name, $table, $out, $check) = @ARGV;
    my %value;
    open my $t, "<", $table or die;
    while (<$t>) { chomp; my ($k, $v) = split /\t/; $value{$k} = $v; }
    local $/;
    open my $d, "<", $doc or die;
    my $text = <$d>;
    my $bad = 0;
    $text =~ s{<!--([a-z0-9-]+)-->(.*?)<!--/-->}{
      my ($k, $old) = ($1, $2);
      if (!exists $value{$k}) { print "$name: no figure named $k\n"; $bad = 1; "<!--$k-->$old<!--/-->" }
      else {
        if ($old ne $value{$k}) { print "$name: figure $k is $old, vdp-script makes $value{$k}\n"; $bad = 1 if $check; }
        "<!--$k-->$value{$k}<!--/-->"
      }
    }ge;
    if (!$check) { open my $o, ">", $out or die; print $o $text; }
    exit $bad;
  ' "$doc" "${doc#"$repo"/}" "$work/figures" "$work/doc" "$($check && echo 1 || echo 0)" || failed=1
  $check || cat "$work/doc" >"$doc"
done

if $check && [ $failed = 0 ]; then echo "docs pictures and figures are what vdp-script makes"; fi
exit $failed
