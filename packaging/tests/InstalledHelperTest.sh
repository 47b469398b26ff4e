#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# InstalledHelperTest.sh BUILD_DIR SCRATCH VERSION, on the X server in DISPLAY: installs the desktop
# program into SCRATCH by the GNU folders, where the report helper is not beside the program but
# in libexec/cellweave/, faults the installed program and expects the helper's box from there.
set -euo pipefail
. "$(dirname "$0")/../../testing/WindowTests.sh"
build=$1 scratch=$2 version=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/usr" --component desktop >/dev/null
program="$scratch/usr/bin/cellweave"
[ ! -e "$scratch/usr/bin/cellweave-report" ] || { echo "FAIL: the helper is installed in bin/" >&2; exit 1; }
[ -x "$scratch/usr/libexec/cellweave/cellweave-report" ] ||
  { echo "FAIL: no helper in libexec/cellweave/" >&2; exit 1; }

export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$scratch"
"$program" 2>"$scratch/stderr" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wait_for_window "Cellweave $version" "$scratch/stderr" >/dev/null
kill -SEGV "$pid"
box=$(wait_for_window "cellweave Fatal Error" "$scratch/stderr")
xdotool windowfocus --sync "$box" key Return
code=0
wait "$pid" || code=$?
[ "$code" = 1 ] || { echo "FAIL: the faulted program ended with $code, not 1" >&2; exit 1; }
echo "the installed program showed its report through libexec/cellweave/cellweave-report"
