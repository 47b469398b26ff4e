#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program on the X server in DISPLAY, waits for its main window, takes a screenshot
# and checks the window's size and the swatches of a fresh start: the "Lines" swatch black, the
# "BG" swatch grey with the red "TR" mark. Usage: ScreenshotTest.sh PROGRAM SCREENSHOT.png VERSION
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
program=$1
shot=$2
version=$3

start_in_scratch_folder "$program"

main=$(wait_for_window "Cellweave $version")
info=$(xwininfo -id "$main")
sleep 1 # let the first paint reach the screen
import -window root "$shot"

field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
width=$(field Width)
height=$(field Height)
left=$(field "Absolute upper-left X")
top=$(field "Absolute upper-left Y")
echo "main window ${width}x${height} at ${left},${top}"
[ "$width" = 680 ] && [ "$height" = 701 ] || { echo "FAIL: window size"; exit 1; }

# A swatch view's image starts inside its 2-pixel border.
pixels() { /usr/bin/convert "$shot" -crop "25x25+$((left + $1 + 2))+$((top + 567))" +repage txt:-; }
lines=$(pixels 125)
bg=$(pixels 245)
black=$(grep -c '#000000' <<<"$lines" || true)
grey=$(grep -c '#D4D0C8' <<<"$bg" || true)
red=$(grep -c '#FF0000' <<<"$bg" || true)
corner=$(sed -n 's/^0,0: .*\(#[0-9A-F]\{6\}\).*/\1/p' <<<"$bg")
echo "Lines swatch: $black black of 625; BG swatch: corner $corner, $grey grey, $red red"
[ "$black" = 625 ] || { echo "FAIL: Lines swatch is not black"; exit 1; }
[ "$corner" = "#D4D0C8" ] && [ "$grey" -gt 400 ] || { echo "FAIL: BG swatch is not grey"; exit 1; }
[ "$red" -gt 5 ] || { echo "FAIL: no TR mark on the BG swatch"; exit 1; }
kill -0 "$program_pid" || { echo "FAIL: the program ended by itself"; exit 1; }
echo "screenshot kept in $shot"
