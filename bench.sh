#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it: our library beside QScintilla, QPlainTextEdit and the
# command-line highlighters on generated text.  Writes bench/results/table.txt and table.csv and prints the
# table.  Options go to the program (./bench.sh --help lists them; --scale 0.1 for a quicker run,
# --only WORKLOADS and --with CONTENDERS for part of the table).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vela_ensure_packages "${VELA_PACKAGES[@]}" "${VELA_BENCH_PACKAGES[@]}"
# The command-line exporters are peers only: a machine without them still runs the rest.
vela_ensure_packages highlight source-highlight python3-pygments ||
  echo "bench.sh: some command-line exporters could not be installed; their rows will say so" >&2

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-bench -Wno-dev -DCMAKE_BUILD_TYPE=Release -DVELA_BUILD_BENCH=ON -DVELA_BUILD_TESTS=OFF \
  "${launcher[@]}" >/dev/null
# The machine may be shared: VELA_BENCH_JOBS limits the build's parallelism.
# The start-up rows time velapad as a process; it is built beside the benchmark when the build has Qt
# (grep reads the whole list: an early exit would fail the pipe under pipefail).
targets=(velabench)
if cmake --build build-bench --target help 2>/dev/null | grep -x '\.\.\. velapad' >/dev/null; then targets+=(velapad); fi
cmake --build build-bench -j"${VELA_BENCH_JOBS:-$(nproc)}" --target "${targets[@]}"
mkdir -p bench/results
rm -f bench/results/table.txt bench/results/table.csv
# Progress goes to the terminal as each row runs; the table is printed once it is complete.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)} \
  build-bench/bench/velabench --out bench/results "$@" >/dev/null || status=$?
if [ -f bench/results/table.txt ]; then echo; cat bench/results/table.txt; fi
exit "${status:-0}"
