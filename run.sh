#!/usr/bin/env bash
# Builds the project and opens the editor on FILE, or on a bundled sample.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vela_ensure_packages "${VELA_PACKAGES[@]}"
file=${1:-samples/welcome.txt}
cmake -S . -B build -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
for prog in build/apps/velapad/velapad build/apps/tkdemo/tkdemo build/apps/vela/vela; do
  if [ -x "$prog" ]; then
    case "$prog" in
      */velapad) exec "$prog" "$file" ;;
      *) echo "The editor is not built yet; running $(basename "$prog"), the newest program, instead."
         exec "$prog" "$file" ;;
    esac
  fi
done
echo "No program is built yet: the library and its tests are all there is so far (./test.sh runs them)."
