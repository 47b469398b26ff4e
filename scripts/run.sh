#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the program's main job: the desktop application
# when there is a display, otherwise the headless render of the default grid. It builds only
# what it runs, without tests or benchmarks, in build-run/ (the "run" preset), so it needs none
# of the test packages; scripts/test.sh builds and runs everything in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset run >/dev/null
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # the report helper comes with the program; Help opens build-run/Help/Help.pdf
  cmake --build --preset run -j "$(nproc)" --target cellweave help_document
  exec build-run/ui/cellweave
fi
cmake --build --preset run -j "$(nproc)" --target cellweave-render
exec build-run/cli/cellweave-render --output grid.png
