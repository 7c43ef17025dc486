#!/usr/bin/env bash
# The browser build against the native one: vdp-script.js on Node gives the native outputs,
# and the page in headless Chromium shows the program's picture and answers a key.
# Needs the native build in build/ (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web-test
scripts/web.sh --build
status=0
python3 scripts/web/node_check.py build build-web || status=1
python3 scripts/web/browser_check.py build build-web || status=1
exit $status
