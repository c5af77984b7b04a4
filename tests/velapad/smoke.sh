#!/usr/bin/env bash
# Desktop smoke test: starts velapad on a C++ sample in a virtual X server, types, saves with Ctrl+S,
# checks the file's bytes, opens a new text through the File menu's mnemonics and keeps a screenshot in
# the artefact folder; the screenshot must show highlighted text, the folding bar and the gutter.
#   smoke.sh VELAPAD [ARTIFACT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick (import, convert) is missing.
set -euo pipefail
prog=${1:?usage: smoke.sh VELAPAD [ARTIFACT_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
src=${VELA_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
artifacts=${2:-$src/build/artifacts}
mkdir -p "$artifacts"

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "smoke: $tool is not installed; the desktop smoke test is skipped"
    exit 77
  fi
done

work=$(mktemp -d)
xpid="" vpid=""
cleanup() {
  [ -n "$vpid" ] && kill "$vpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke: FAIL: $*"
  [ -f "$work/velapad.log" ] && sed 's/^/velapad: /' "$work/velapad.log"
  exit 1
}

# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

cp "$src/samples/demo.cpp" "$work/demo.cpp"
cp "$work/demo.cpp" "$work/expected.cpp"
inode_before=$(stat -c %i "$work/demo.cpp")

# A settings file of its own, so the user's recent files and fonts stay out of it.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$prog" "$work/demo.cpp" >"$work/velapad.log" 2>&1 &
vpid=$!
win=$(timeout 30 xdotool search --sync --name 'demo\.cpp' | head -n1) || fail "no velapad window appeared"
kill -0 "$vpid" 2>/dev/null || fail "velapad exited at start-up"
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 1

# Typing at the end of the text; VELAPAD_SMOKE_TYPE=0 leaves it out.
if [ "${VELAPAD_SMOKE_TYPE:-1}" = 1 ]; then
  xdotool key --clearmodifiers ctrl+End
  xdotool type --delay 30 '// typed by the smoke test'
  printf '%s' '// typed by the smoke test' >>"$work/expected.cpp"
  sleep 0.5
fi

import -window root "$artifacts/velapad-smoke.png" || fail "no screenshot"
[ -s "$artifacts/velapad-smoke.png" ] || fail "empty screenshot"
# A window with menus, tabs and a status bar has many colours; an empty screen has one.
colours=$(identify -format %k "$artifacts/velapad-smoke.png")
[ "$colours" -gt 16 ] || fail "the screenshot shows no window ($colours colours)"
# Pixels of a colour (an fx expression) in the screenshot.
count() { convert "$artifacts/velapad-smoke.png" -fx "$1" -format '%[fx:round(mean*w*h)]' info:; }
# The sample's comments are blue, the folding bar's levels sky blue (166,202,240) and the gutter a
# shade darker than the white text background.
comments=$(count '(b>0.7 && r<0.4 && g<0.4)')
[ "$comments" -gt 200 ] || fail "the screenshot shows no highlighted comments ($comments blue pixels)"
bar=$(count 'abs(r*255-166)<1 && abs(g*255-202)<1 && abs(b*255-240)<1')
[ "$bar" -gt 500 ] || fail "the screenshot shows no folding bar ($bar pixels)"
gutter=$(count 'abs(r*255-241)<1 && abs(g*255-241)<1 && abs(b*255-241)<1')
[ "$gutter" -gt 3000 ] || fail "the screenshot shows no gutter ($gutter pixels)"

xdotool key --clearmodifiers ctrl+s
for _ in $(seq 50); do
  [ "$(stat -c %i "$work/demo.cpp")" != "$inode_before" ] && break
  sleep 0.1
done
# A save writes a new file and renames it over the old one: the inode changes.
[ "$(stat -c %i "$work/demo.cpp")" != "$inode_before" ] || fail "Ctrl+S did not save the file"
cmp "$work/expected.cpp" "$work/demo.cpp" || fail "the saved bytes differ from the expected ones"

# The menus answer their mnemonics: Alt+F opens File, N runs New, which opens an untitled tab.
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key n
timeout 10 xdotool search --sync --name '^Untitled 1' >/dev/null || fail "Alt+F, N did not open a new text"

xdotool key --clearmodifiers ctrl+q
for _ in $(seq 50); do kill -0 "$vpid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$vpid" 2>/dev/null; then fail "velapad did not quit on Ctrl+Q"; fi
wait "$vpid" || fail "velapad exited with status $?"
vpid=""
echo "smoke: ok (screenshot: $artifacts/velapad-smoke.png)"
