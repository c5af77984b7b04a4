#!/bin/sh
# Rewrites every golden file (images and text dumps under tests/golden/) from what the code draws now,
# for review with `git diff` when a change of the output is intended.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELA_BUILD_BENCH=OFF
fi
cmake --build "$build" -j"${JOBS:-6}"
status=0
for t in "$build"/tests/test_*; do
    [ -f "$t" ] && [ -x "$t" ] || continue
    case "$t" in *_qt) export QT_QPA_PLATFORM=offscreen ;; esac
    echo "== $(basename "$t")"
    VELA_SOURCE_DIR="$root" VELA_UPDATE_GOLDEN=1 "$t" --gtest_filter='*Golden*' || status=1
done
git -C "$root" status --short -- tests/golden
exit $status
