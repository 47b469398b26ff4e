#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# On the X server in DISPLAY, under a window manager: the built program started with a map
# picture opens the map window; a drag with the left button and the arrow keys (Shift, Alt) move
# the grid by the expected amounts, seen in the alignment file the program writes beside the
# picture when it ends.
# Usage: MapDragTest.sh PROGRAM VERSION
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
program=$1
version=$2

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/bin/convert -size 300x200 gradient:red-blue map.png

"$program" map.png >"$work/log" 2>&1 &
pid=$!
map=$(wait_for_window "Map - map.png" "$work/log")
wait_for_window "Cellweave $version" "$work/log" >/dev/null
# The program activates its main window last, and the window manager keeps that one on top,
# over the part of the map window that shows the picture.
xdotool windowactivate --sync "$map"
sleep 0.2
# A small map is shown at 100 % from the view's top-left corner, which lies left of and above
# the window's point (120, 200).
xdotool mousemove --window "$map" 120 200 mousedown 1
xdotool mousemove --window "$map" 140 210
xdotool mousemove --window "$map" 150 220 mouseup 1
sleep 0.2
xdotool windowfocus --sync "$map" key Right shift+Right alt+Down
sleep 0.2

# Ctrl+Q quits from any of the program's windows; the map window may cover Exit.
xdotool windowfocus --sync "$map" key ctrl+q
question=$(wait_for_window "Exit")
xdotool windowfocus --sync "$question" key Return
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || { echo "FAIL: the program ended with $code"; cat "$work/log"; exit 1; }
[ -f map.png.cellweave ] || { echo "FAIL: no alignment file beside the picture"; exit 1; }
cat map.png.cellweave
# 30 and 20 by the drag; 1 + 10 by Right and Shift+Right, 0.1 by Alt+Down
grep -qx "origin x = 41" map.png.cellweave || { echo "FAIL: origin x"; exit 1; }
grep -qx "origin y = 20.1" map.png.cellweave || { echo "FAIL: origin y"; exit 1; }
echo "a drag and the arrow keys moved the grid by 41, 20.1"
