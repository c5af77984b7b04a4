#!/usr/bin/env bash
# Writes every include of one of the library's own headers in the installed form, under the VelaMemo/
# prefix: #include "control/VelaMemo.h" and #include <control/VelaMemo.h> both become
# #include "VelaMemo/control/VelaMemo.h". Only paths naming a file below src/ change (a test's own
# "control/Helper.h" beside its tests stays); prefixed includes stay as they are, so running it again
# changes nothing. Covers src/, tests/, apps/, bench/, fuzz/ and examples/ (golden inputs and fuzz
# corpora excepted). Prints the files it changed.
#
# Usage: scripts/prefix-includes.sh [source root, default: the folder above this script]
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
src=$root/src
[[ -d $src ]] || {
  echo "prefix-includes: no src/ in $root" >&2
  exit 2
}

# The library's areas: the folders directly below src/.
areas=$(find "$src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | paste -sd '|')

dirs=()
for d in src tests apps bench fuzz examples; do
  [[ -d $root/$d ]] && dirs+=("$root/$d")
done

changed=0
while IFS= read -r -d '' file; do
  if VELA_SRC=$src VELA_AREAS=$areas perl -0pi -e '
      BEGIN { $areas = $ENV{VELA_AREAS}; $src = $ENV{VELA_SRC}; $n = 0; }
      s{^([ \t]*#[ \t]*include[ \t]*)["<]((?:$areas)/[^">\n]+)[">]}{
        -f "$src/$2" ? do { $n++; "$1\"VelaMemo/$2\"" } : $&
      }gme;
      END { exit($n ? 0 : 1); }' "$file"; then
    echo "${file#"$root"/}"
    changed=$((changed + 1))
  fi
done < <(find "${dirs[@]}" \( -path "$root/tests/golden" -o -path "$root/tests/fuzz/corpus" \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)
echo "prefix-includes: $changed file(s) changed" >&2
