#!/usr/bin/env bash
# Builds and runs every test: once as a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded tests once more with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
# The include direction of src/ first: a file including a layer above its own fails the run.
scripts/check-layers.sh --self-test
scripts/check-layers.sh
source scripts/deps.sh
vela_ensure_packages "${VELA_PACKAGES[@]}" "${VELA_BENCH_PACKAGES[@]}"

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

run_suite() { # name, ctest args, cmake args...
  local dir=$1 ctest_args=$2
  shift 2
  echo "=== $dir: configure and build"
  cmake -S . -B "$dir" -Wno-dev "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "=== $dir: tests"
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900 $ctest_args
}

run_suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
  run_suite build-asan "-LE bench" -DCMAKE_BUILD_TYPE=Debug -DVELA_SANITIZE=ON -DVELA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
# The programs whose tests run threads; built and run once more under ThreadSanitizer.
tsan_targets=(test_toolkit_rtl test_control)
tsan_labels=$(IFS='|'; echo "${tsan_targets[*]/#test_/}")
echo "=== build-tsan: configure and build ${tsan_targets[*]}"
cmake -S . -B build-tsan -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DVELA_TSAN=ON -DVELA_BUILD_BENCH=OFF \
  -DVELA_WITH_QT=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
echo "=== build-tsan: tests"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 900 \
  -L "^(${tsan_labels})\$"
# Every fuzz target builds and runs a few seconds on its seed corpus, so the targets keep building and
# the seeds keep passing; ./fuzz.sh TARGET SECONDS fuzzes for real.
echo "=== fuzz: build and short runs"
./fuzz.sh --smoke
echo "=== all test suites passed"
