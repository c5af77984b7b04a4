#!/usr/bin/env bash
# Builds velapad, the desktop editor, and opens FILE... in it (paths relative to the folder it is run
# from), or the welcome text when no file is named.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
root=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "velapad needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, run the tests with ./test.sh or the converter with build/apps/vela/vela."
  exit 1
fi

files=()
for arg in "$@"; do
  case "$arg" in
    /*|-*) files+=("$arg") ;;
    *) files+=("$caller/$arg") ;;
  esac
done
[ ${#files[@]} -eq 0 ] && files=("$root/samples/welcome.txt")

source scripts/deps.sh
vela_ensure_packages "${VELA_PACKAGES[@]}"
cmake -S . -B build -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target velapad
exec build/apps/velapad/velapad "${files[@]}"
