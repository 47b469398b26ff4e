#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs PROGRAM under openbox on the X server in DISPLAY (xvfb-run provides one), and stops the
# window manager afterwards. A manager that ends before it has taken the screen on is started
# again, up to three times; one that has not done so within 30 seconds ends the run with what it
# said, rather than leaving PROGRAM's windows unmanaged.
# Usage: WithWindowManager.sh PROGRAM [ARGS...]
set -euo pipefail
log=$(mktemp)
wm=""
trap '[ -z "$wm" ] || { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }
      rm -f "$log"' EXIT
managing=no
for _ in 1 2 3; do
  openbox --sm-disable >>"$log" 2>&1 &
  wm=$!
  for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managing=yes
      break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  [ "$managing" = yes ] && break
  kill -0 "$wm" 2>/dev/null && break # still starting after 30 seconds: no second one beside it
done
if [ "$managing" != yes ]; then
  echo "FAIL: openbox did not take the screen $DISPLAY on; it said: $(cat "$log")" >&2
  exit 1
fi
"$@"
