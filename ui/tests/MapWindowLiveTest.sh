#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# On the X server in DISPLAY, under a window manager, the built program started with a small map
# picture, which its map window shows at 100 % from the view's top-left corner:
# - the composite saved with "Save as..." lies pixel for pixel in a screenshot of the window;
# - a line thickness and a hex side typed in the main window show in the map without Create: the
#   old composite is gone from the screen, the new one lies at the same place, and it is what
#   the render command draws onto the picture with that thickness and side;
# - a drag with the left button and the arrow keys (Shift, Alt) move the grid by the expected
#   amounts, seen in the alignment file the program writes beside the picture when it ends.
# Usage: MapWindowLiveTest.sh PROGRAM RENDER_COMMAND FIND_SUBIMAGE VERSION
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
program=$1
render=$2
find_subimage=$3
version=$4

enter_scratch_folder
work=$scratch_folder
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/bin/convert -size 300x200 gradient:red-blue map.png

"$program" map.png >"$work/log" 2>&1 &
pid=$!
map=$(wait_for_window "Map - map.png" "$work/log")
main=$(wait_for_window "Cellweave $version" "$work/log")

# The program activates its main window last, and the window manager keeps the active window
# and its dialogs on top, over the part of the map window that shows the picture.
show_map() { xdotool windowactivate --sync "$map"; }

# save_composite NAME: "Save as..." in the map window, its first filter (the picture with the
# grid), NAME typed into the dialog's file name field.
save_composite() {
  show_map
  # A click on the view's empty part gives it the focus and moves nothing; the buttons come
  # before the view in the focus chain, "Print..." last, so that is found without knowing where
  # the style lays the buttons out.
  xdotool mousemove --window "$map" 700 500 click 1
  xdotool key shift+Tab shift+Tab space
  local dialog
  dialog=$(wait_for_window "Save the map" "$work/log")
  xdotool windowactivate --sync "$dialog" type "$work/$1"
  xdotool key Return
  for _ in $(seq 50); do
    [ -f "$1" ] && return 0
    sleep 0.1
  done
  echo "FAIL: no $1 saved; the program said: $(cat "$work/log")"
  exit 1
}

# shown NAME: where the picture NAME lies in a screenshot of the map window, once a repaint has
# put it there (within two seconds); the screenshot is NAME-shown.png.
shown() {
  show_map
  for _ in $(seq 20); do
    import -window "$map" "$1-shown.png"
    "$find_subimage" "$1-shown.png" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  "$find_subimage" "$1-shown.png" "$1" || true
  return 1
}

save_composite before.png
at=$(shown before.png) || { echo "FAIL: the saved composite is not what the map window shows"; exit 1; }
echo "the saved composite lies in the map window at $at"

# Typed and left with Tab, as a user does; each key already reaches the settings.
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 262 370 click 1 key ctrl+a type 5
xdotool key Tab
xdotool mousemove --window "$main" 250 165 click 1 key ctrl+a type 30
xdotool key Tab
save_composite after.png
moved=$(shown after.png) || { echo "FAIL: the map window does not show the new settings"; exit 1; }
[ "$moved" = "$at" ] || { echo "FAIL: the view moved from $at to $moved"; exit 1; }
if "$find_subimage" after.png-shown.png before.png 2>/dev/null; then
  echo "FAIL: the map window still shows the grid of before"
  exit 1
fi
"$render" -q --onto map.png --thickness 5 --side 30 -o expected.png
"$find_subimage" expected.png after.png >/dev/null ||
  { echo "FAIL: the map window's composite is not the render command's with thickness 5, side 30"; exit 1; }
echo "thickness 5 and side 30 typed in the main window show in the map as the render command draws them"

# A small map is shown at 100 % from the view's top-left corner, which lies left of and above
# the window's point (120, 200).
show_map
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
