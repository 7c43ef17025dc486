#!/usr/bin/env bash
# The software Real and the arm64 build, as CI runs them:
# 1. build-soft/ (preset soft) and its tests; its fast step against its plain step (lockstep);
#    its vdp-script against build/vdp-script, byte for byte, on every script the test suite
#    runs and on one long run;
# 2. build-arm64/ (preset arm64, Debian's cross compiler and multiarch arm64 libraries), its
#    headless tests and its lockstep under qemu-aarch64; its vdp-script against
#    build/vdp-script on a menu session, a pick and a 10^6-pass run; its Debian package,
#    checked by lintian.
# Installs what it needs (with sudo when not run as root); builds build/ first if it is missing.
# JOBS sets the parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi
scripts/setup.sh --only g++-aarch64-linux-gnu qemu-user libmpfr-dev \
  libpng-dev:arm64 zlib1g-dev:arm64 libsdl2-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64 libmpfr-dev:arm64

jobs=${JOBS:-$(nproc)}
if [ ! -x build/vdp-script ] || [ ! -x build/vdp-tests ]; then
  cmake --preset default
  cmake --build --preset default -j "$jobs"
fi

echo "== soft: build and tests"
cmake --preset soft
cmake --build --preset soft -j "$jobs"
ctest --preset soft

echo "== soft: the fast step against the plain one, bit for bit (about 1.6 * 10^7 calls)"
build-soft/vdp-lockstep 0.15

echo "== soft against native: every script of the test suite, and a long run"
scripts=$(mktemp -d)
trap 'rm -rf "$scripts"' EXIT
VDP_DUMP_SCRIPTS=$scripts build/vdp-tests >/dev/null
printf 'run 2000000\n' >"$scripts/long-run.txt"
status=0
scripts/compare-runs.sh build/vdp-script build-soft/vdp-script "$scripts"/*.txt >"$scripts/result" || status=$?
grep -v '^same: ' "$scripts/result" || true
[ "$status" -eq 0 ] || exit 1
echo "soft: $(grep -c '^same: ' "$scripts/result") scripts, all outputs the same"

echo "== arm64: cross build and headless tests under qemu"
cmake --preset arm64
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64

echo "== arm64: the fast step against the plain one under qemu (about 10^6 calls)"
qemu-aarch64 -L / build-arm64/vdp-lockstep 0.01

echo "== arm64 against native: a menu session, a pick, a 10^6-pass run"
printf 'run 100\ntype m\ntype k\ntype 3.5\nkey Enter\ntype x\ntype -1.25\nkey Enter\nkey Esc\nrun 200\nkey Esc\n' \
  >"$scripts/menu-session.txt"
printf 'run 20\nmouse 1 5 5\nmouse 0 5 5\nmouse 1 200 300\nmouse 0 200 300\nrun 400\nkey Esc\n' >"$scripts/pick.txt"
printf 'run 1000000\n' >"$scripts/million.txt"
scripts/compare-runs.sh build/vdp-script "qemu-aarch64 -L / build-arm64/vdp-script" \
  "$scripts/menu-session.txt" "$scripts/pick.txt" "$scripts/million.txt"

echo "== arm64: the Debian package, its dependencies found from the arm64 binaries"
rm -f build-arm64/vdp_*.deb
(cd build-arm64 && cpack -G DEB >/dev/null)
deb=$(echo build-arm64/vdp_*_arm64.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
lintian --fail-on error "$deb"
