#!/usr/bin/env bash
# Builds an optimised benchmark program and runs it. Usage: tools/bench.sh [--benchmark_filter=...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAROKETT_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target varokett_bench
MESA_GL_VERSION_OVERRIDE=3.3 exec build-release/bench/varokett_bench "$@"
