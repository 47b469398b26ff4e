#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# WindowIconTest.sh PROGRAM VERSION: on the X server in DISPLAY, the main window is titled with
# the project's version and carries the program's icon (_NET_WM_ICON, which Qt sets from the
# window icon) in the size built into the program.
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
program=$1 version=$2
start_in_scratch_folder "$program"

main=$(wait_for_window "Cellweave $version")
icon=$(xprop -id "$main" _NET_WM_ICON)
if ! grep -q "Icon (64 x 64)" <<<"$icon"; then
  echo "the main window has no 64 x 64 icon: $(head -3 <<<"$icon")" >&2
  exit 1
fi
echo "the main window carries the 64 x 64 icon"
