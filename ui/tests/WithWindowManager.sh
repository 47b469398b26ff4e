#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs PROGRAM under openbox on the X server in DISPLAY (xvfb-run provides one), and stops the
# window manager afterwards. Usage: WithWindowManager.sh PROGRAM [ARGS...]
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
