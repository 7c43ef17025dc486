#!/usr/bin/env bash
# Installs what is missing, builds the browser version, and serves it on
# http://localhost:8000/vdp.html (PORT overrides the port). Ctrl+C stops the server.
# With --build it stops after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web
export NODE_PATH=/usr/share/nodejs
cmake --preset web
cmake --build --preset web -j "$(nproc)"
[ "${1:-}" = --build ] && exit 0
port="${PORT:-8000}"
echo "vdp in the browser: http://localhost:$port/vdp.html (embed: http://localhost:$port/vdp.html?bare)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
