#!/bin/sh
# Rewrites the expected files of the highlighter golden cases from the current build and shows what
# changed, for review before committing.  Usage: tests/golden/highlight/update.sh [build-dir]
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j6 --target test_highlighters
VELA_SOURCE_DIR=$root VELA_UPDATE_GOLDEN=1 "$build/tests/test_highlighters" --gtest_filter='*Golden*'
git -C "$root" diff --stat -- tests/golden/highlight
