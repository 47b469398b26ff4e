#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job: the desktop application
# when there is a display and it has been built, otherwise the headless render of the default grid.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/ui/cellweave ]; then
  exec build/ui/cellweave
fi
if [ -x build/cli/cellweave-render ]; then
  exec build/cli/cellweave-render --output grid.png
fi
echo "Built the libraries in build/; the programs are not there yet."
