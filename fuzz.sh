#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang under AddressSanitizer and UBSan in build-fuzz/.
#   ./fuzz.sh                  builds every target
#   ./fuzz.sh TARGET SECONDS   builds, then fuzzes TARGET (e.g. fuzz_edits) for SECONDS
#   ./fuzz.sh --smoke [SECS]   builds, then runs every target for SECS (default 3) on its corpus
# New inputs go to build-fuzz/corpus/TARGET (the seeds in tests/fuzz/corpus/TARGET are only read);
# a crash, hang or leak is written to build-fuzz/artifacts/ and ends the run with a failure.
# VELA_FUZZ_BUILD names another build directory (long runs keep their binaries while the targets change).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vela_ensure_packages "${VELA_FUZZ_PACKAGES[@]}" zlib1g-dev libpng-dev libpcre2-dev cmake make

build=${VELA_FUZZ_BUILD:-build-fuzz}
jobs=${VELA_FUZZ_JOBS:-6}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B "$build" -Wno-dev -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# The longest input worth trying for each target.
max_len() {
  case $1 in
    fuzz_edits) echo 512 ;;
    fuzz_dyntext) echo 2048 ;;
    fuzz_images) echo 16384 ;;
    fuzz_component) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}

run_target() { # target, seconds
  local t=$1 secs=$2
  [ -x "$build/$t" ] || { echo "error: no fuzz target $t (see fuzz/fuzz_*.cpp)" >&2; return 2; }
  mkdir -p "$build/corpus/$t" "$build/artifacts"
  local seeds=()
  [ -d "tests/fuzz/corpus/$t" ] && seeds=("tests/fuzz/corpus/$t")
  echo "=== $t for ${secs}s"
  "$build/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "${seeds[@]}"
}

targets() {
  local f
  for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done
}

case ${1:-} in
  "") echo "built: $(targets | tr '\n' ' ')" ;;
  --smoke)
    secs=${2:-3}
    for t in $(targets); do run_target "$t" "$secs"; done
    echo "=== every fuzz target ran clean" ;;
  *)
    [ $# -eq 2 ] || { echo "usage: $0 [--smoke [SECONDS] | TARGET SECONDS]" >&2; exit 2; }
    run_target "$1" "$2" ;;
esac
