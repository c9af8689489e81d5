#!/usr/bin/env bash
# Soaks the game under AddressSanitizer + UndefinedBehaviorSanitizer: loops headless events of
# every kind (each race type on every track, derbies on every arena at every level, long races
# with the town's traffic, their replays played back, menu walks through --input) for a given
# wall time, checking memory, descriptors, every report's summary and the store's integrity
# after each event. Prints a line per event and the figures at the end; exit 1 on any failure.
# Usage: tools/soak.sh [--minutes M (default 30)] [--out DIR] [--binary PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=build-asan
if [[ " $* " != *" --binary "* ]]; then
  [[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAROKETT_SANITIZE=ON >/dev/null
  cmake --build "$build" --target varokett -j "$(nproc)"
fi

eval "$(grep -E '^\s*export (ASAN|UBSAN|LSAN)_OPTIONS' tools/test.sh)"
# ASan keeps freed blocks in a quarantine that fills up over a run and shows as growing
# memory; a small one fills during the warm-up, so what grows after it is the game's.
export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=16"
exec python3 tools/soak.py "$@"
