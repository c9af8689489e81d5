#!/usr/bin/env bash
# A long fuzzing run of every reader of outside data (or of the targets named), under
# AddressSanitizer + UndefinedBehaviorSanitizer. Usage:
#   tools/fuzz.sh [-t SECONDS_PER_TARGET] [-j JOBS] [--libfuzzer] [TARGET...]
# The default build is the seeded mutation loop in build-asan (the seed changes with each
# run); --libfuzzer builds the same targets with clang's libFuzzer in build-fuzz for
# coverage-guided runs. Findings are written to fuzz/findings/ (crash-… or timeout-…);
# once fixed, a finding is kept in fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
jobs=2
engine=mutation
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --libfuzzer) engine=libfuzzer; shift ;;
    *) targets+=("$1"); shift ;;
  esac
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ "$engine" = libfuzzer ]; then
  build=build-fuzz
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAROKETT_SANITIZE=ON -DVAROKETT_LIBFUZZER=ON \
    -DVAROKETT_TESTS=OFF -DVAROKETT_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
else
  build=build-asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAROKETT_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target varokett_fuzz
program=$PWD/$build/fuzz/varokett_fuzz
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(grep -ho 'VAROKETT_FUZZ_TARGET("[a-z_]*"' fuzz/*.cpp | cut -d'"' -f2 | sort)
findings=$PWD/fuzz/findings
mkdir -p "$findings"
seed=$(date +%s)

run() {
  local target=$1
  if [ "$engine" = libfuzzer ]; then
    local work
    work=$(mktemp -d)  # new inputs libFuzzer finds stay out of the checked-in corpus
    VAROKETT_FUZZ_TARGET=$target "$program" -max_total_time="$seconds" -seed="$seed" \
      -artifact_prefix="$findings/$target-" "$work" "fuzz/corpus/$target" 2>&1 | tail -n 3
    rm -rf "$work"
  else
    "$program" "$target" -seed="$seed" -runs=-1 -max_total_time="$seconds" -artifact_prefix="$findings/$target-" \
      "fuzz/corpus/$target" 2>&1 | grep -v '^\[' | tail -n 3
  fi
}
export -f run
export engine program seconds seed findings
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'
if compgen -G "$findings/*" >/dev/null; then
  echo "fuzz: findings in $findings:" && ls "$findings"
  exit 1
fi
