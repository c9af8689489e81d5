#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With no display it runs headless.
# Usage: tools/play.sh [game options, e.g. --scene TracksRacing --track 1]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAROKETT_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target varokett
exec build/varokett "$@"
