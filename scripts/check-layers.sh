#!/usr/bin/env bash
# Include-direction check of src/: every file may include its own layer and the layers below it, never
# one above. The order, lowest first:
#   toolkit/rtl < toolkit/graphics < toolkit/controls < text_store < navigation_layout < highlighting
#   < control < highlighters < folding_gutter, export, printing, actions, dialogs < library < widgets
# The backends toolkit/headless and toolkit/qt sit above the toolkit and below nothing: under src/
# only the backends themselves, forms (*Form.cpp, *Form.h, and X.h beside XForm.cpp) and the Qt
# widgets (widgets/) may include them. Qt headers belong to toolkit/qt, forms and widgets alone. The
# library's own headers are named from src/ ("control/VelaMemo.h") or with the installed prefix
# ("VelaMemo/control/VelaMemo.h" or <VelaMemo/control/VelaMemo.h>); both forms follow the same order.
# Prints each offending file and include, and fails when there is one.
#
# Usage: scripts/check-layers.sh [source root, default: the src/ beside this script]
#        scripts/check-layers.sh --self-test   (checks the rules on a small made-up tree)
set -uo pipefail

if [[ ${1:-} == --self-test ]]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  put() { mkdir -p "$(dirname "$tree/$1")" && printf '%b' "$2" >"$tree/$1"; }
  # Allowed: own layer, lower layers, siblings without a directory, peers, forms with backends.
  put text_store/Ok.cpp '#include "text_store/VMSupport.h"\n#include "toolkit/rtl/Streams.h"\n#include "Local.h"\n'
  put dialogs/SearchForm.cpp '#include <QDialog>\n#include "toolkit/qt/QtBackend.h"\n#include "export/Html.h"\n'
  put toolkit/qt/QtOk.cpp '#include <QWidget>\n#include "toolkit/controls/Controls.h"\n'
  put control/Prefixed.cpp '#include "VelaMemo/text_store/VMSupport.h"\n#include <VelaMemo/toolkit/rtl/Streams.h>\n'
  put widgets/Facade.cpp '#include <QWidget>\n#include "VelaMemo/toolkit/qt/QtWindows.h"\n#include "library/VelaLibrary.h"\n'
  if ! "$0" "$tree" >/dev/null 2>&1; then
    echo "check-layers self-test: an allowed tree was refused" >&2
    exit 1
  fi
  # Each of these must be refused, naming the file.
  cases=(
    'text_store/Up.cpp|#include "navigation_layout/Navigator.h"'
    'highlighting/Ctl.h|#include "control/VelaMemo.h"'
    'highlighting/Pre.h|#include "VelaMemo/control/VelaMemo.h"'
    'text_store/Angle.cpp|#include <VelaMemo/navigation_layout/Navigator.h>'
    'library/Up.cpp|#include "widgets/MemoWidget.h"'
    'widgets/Head.cpp|#include "toolkit/headless/HeadlessBackend.h"'
    'highlighters/Qt.cpp|#include <QString>'
    'control/Backend.cpp|#include "toolkit/headless/HeadlessBackend.h"'
    'toolkit/headless/Up.cpp|#include "text_store/VMSupport.h"'
    'toolkit/headless/Other.cpp|#include "toolkit/qt/QtBackend.h"'
    'newlayer/Any.cpp|#include <vector>'
  )
  for c in "${cases[@]}"; do
    rm -rf "${tree:?}"/*
    put "${c%%|*}" "${c#*|}\n"
    out=$("$0" "$tree" 2>&1) && {
      echo "check-layers self-test: ${c%%|*} with ${c#*|} passed" >&2
      exit 1
    }
    [[ $out == *"${c%%|*}"* ]] || {
      echo "check-layers self-test: the refusal of ${c%%|*} does not name it" >&2
      exit 1
    }
  done
  echo "check-layers self-test: passed"
  exit 0
fi

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
if [[ ! -d $root ]]; then
  echo "check-layers: no source tree at $root" >&2
  exit 2
fi

# The rank of a layer; backends have their own rule. Empty for a directory outside the order.
rank_of() {
  case $1 in
    toolkit/rtl) echo 0 ;;
    toolkit/graphics) echo 1 ;;
    toolkit/controls) echo 2 ;;
    text_store) echo 3 ;;
    navigation_layout) echo 4 ;;
    highlighting) echo 5 ;;
    control) echo 6 ;;
    highlighters) echo 7 ;;
    folding_gutter | export | printing | actions | dialogs) echo 8 ;;
    library) echo 9 ;;
    widgets) echo 10 ;;
    toolkit/headless | toolkit/qt) echo backend ;;
    *) echo "" ;;
  esac
}

# The layer of a path relative to src/: toolkit/<part> or the first directory.
layer_of() {
  local rel=$1
  case $rel in
    toolkit/*)
      rel=${rel#toolkit/}
      echo "toolkit/${rel%%/*}"
      ;;
    */*) echo "${rel%%/*}" ;;
    *) echo "" ;;
  esac
}

failures=0
fail() {
  echo "check-layers: $1" >&2
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  layer=$(layer_of "$rel")
  rank=$(rank_of "$layer")
  if [[ -z $layer || -z $rank ]]; then
    fail "$rel: its directory is not in the layer order (add it to scripts/check-layers.sh)"
    continue
  fi
  name=${rel##*/}
  form=false
  [[ $name == *Form.cpp || $name == *Form.h ]] && form=true
  # The header of a form (X.h beside XForm.cpp) is part of the form.
  [[ $name == *.h && -f ${file%.h}Form.cpp ]] && form=true

  while IFS= read -r line; do
    [[ $line =~ include[[:space:]]*([<\"])([^\">]+) ]] || continue
    kind=${BASH_REMATCH[1]}
    path=${BASH_REMATCH[2]}
    shown=$path
    # The installed prefix names the same file as the path from src/, in either kind of brackets.
    if [[ $path == VelaMemo/* ]]; then
      path=${path#VelaMemo/}
      kind='"'
    fi
    if [[ $kind == "<" ]]; then
      # Qt's own headers: <QWidget>, <QtCore/QString>, <qglobal.h> and the like.
      if [[ $path =~ ^(Q[A-Za-z0-9_]*|Qt[A-Za-z]+/.*|q[a-z0-9_]+\.h)$ ]] &&
        [[ $layer != toolkit/qt && $layer != widgets ]] && ! $form; then
        fail "$rel: includes the Qt header <$path> outside the Qt backend"
      fi
      continue
    fi
    # A quoted include names a file relative to src/ (one without a directory is a sibling).
    [[ $path != */* ]] && continue
    target=$(layer_of "$path")
    trank=$(rank_of "$target")
    [[ -z $trank || $target == "$layer" ]] && continue
    if [[ $trank == backend ]]; then
      if [[ $layer == widgets ]]; then
        # The Qt widgets stand on the Qt backend.
        [[ $target == toolkit/qt ]] || fail "$rel: includes \"$shown\" of the backend $target, not the Qt one"
      elif ! $form && [[ $rank != backend ]]; then
        fail "$rel: includes \"$shown\" of the backend $target (only forms, widgets, apps and tests may)"
      elif [[ $rank == backend ]]; then
        fail "$rel: includes \"$shown\" of the other backend $target"
      fi
      continue
    fi
    if [[ $rank == backend ]]; then
      # A backend builds on the toolkit only.
      if ((trank > 2)); then
        fail "$rel: includes \"$shown\" of $target, above the toolkit it implements"
      fi
      continue
    fi
    if ((trank > rank)); then
      fail "$rel: includes \"$shown\" of $target, a layer above $layer"
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
done < <(find "$root" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)

if ((failures > 0)); then
  echo "check-layers: $failures include(s) against the layer order" >&2
  exit 1
fi
echo "check-layers: every include of $root follows the layer order"
