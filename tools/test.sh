#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer + UndefinedBehaviorSanitizer
# and runs the whole test suite. Usage: tools/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# The layout's include directions and the formatting hold before anything is built.
python3 tools/check_includes.py
find src tests bench tools fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

build=build-asan
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAROKETT_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Rendering tests draw real frames offscreen on Mesa (EGL, no display needed) and keep
# to the OpenGL version the game targets.
export MESA_GL_VERSION_OVERRIDE=3.3
export LIBGL_ALWAYS_SOFTWARE=1
# The GL driver's dynamic thread-local blocks can be recorded with bogus bounds by this
# compiler's __tls_get_addr interception, which crashes LeakSanitizer's scan at exit depending
# on memory layout (as little as the length of the command line); leaks are still checked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
