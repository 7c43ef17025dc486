#!/usr/bin/env bash
# Builds the Debian package in build/ and checks it as a user meets it: installs it with apt,
# runs the installed programs from a directory outside the checkout, validates the desktop
# entry and the AppStream metadata, prints what lintian says (failing on its errors), and
# removes the package again. An installed vdp package is replaced and then removed.
# Uses sudo for apt when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
rm -f build/vdp_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(echo build/vdp_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
"${apt[@]}" install "./$deb" </dev/null >/dev/null
trap '"${apt[@]}" purge vdp </dev/null >/dev/null' EXIT

# The installed programs, away from the checkout: the version, and a short run to a picture.
work=$(mktemp -d)
(
  cd "$work"
  /usr/bin/vdp-script --version
  /usr/bin/vdp --version
  echo "run 1000" | /usr/bin/vdp-script --png plot.png
  [ "$(head -c 4 plot.png | tail -c 3)" = "PNG" ]
  echo "vdp-script ran a script in $work and drew plot.png"
)
rm -rf "$work"

# Every picture the installed README shows is installed beside it.
doc=/usr/share/doc/vdp
for picture in $(grep -o 'docs/[A-Za-z0-9_-]*\.png' "$doc/README.md" | sort -u); do
  [ -f "$doc/$picture" ] || { echo "the README's $picture is not installed in $doc"; exit 1; }
done
desktop-file-validate /usr/share/applications/vdp.desktop
appstreamcli validate --no-net /usr/share/metainfo/vdp.metainfo.xml
for page in /usr/share/man/man1/vdp.1.gz /usr/share/man/man1/vdp-script.1.gz; do
  lexgrog "$page"
  man -l "$page" >/dev/null
done
echo "lintian:"
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1
echo "package checks passed"
