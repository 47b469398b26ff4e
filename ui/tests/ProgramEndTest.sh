#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# On the X server in DISPLAY: the built program, quit through Exit and the quit question
# answered with the keyboard, must end with exit code 0; cellweave-report must show its title
# and text in a window and end when OK is pressed.
# Usage: ProgramEndTest.sh PROGRAM REPORTER VERSION
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
program=$1
reporter=$2
version=$3

enter_scratch_folder
work=$scratch_folder
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

"$program" &
pid=$!
pids+=("$pid")
main=$(wait_for_window "Cellweave $version")
sleep 0.5
# ExitButton sits at 510,635 (70 x 30) in the main window's client area.
xdotool mousemove --window "$main" 545 650 click 1
question=$(wait_for_window "Exit")
xdotool windowfocus --sync "$question" key Return
code=0
wait "$pid" || code=$?
echo "program ended with exit code $code"
[ "$code" = 0 ] || { echo "FAIL: exit code after a confirmed quit"; exit 1; }

"$reporter" "cellweave Fatal Error" "Invalid memory access in Cellweave401 at line 42" &
rpid=$!
pids+=("$rpid")
box=$(wait_for_window "cellweave Fatal Error")
xwininfo -id "$box" -tree >/dev/null
xdotool windowfocus --sync "$box" key Return
code=0
wait "$rpid" || code=$?
[ "$code" = 0 ] || { echo "FAIL: the report helper ended with $code"; exit 1; }
echo "report helper showed its box and ended"
