#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages, cellweave-cli and cellweave, into build/packages/ and checks
# them with lintian. Installing them: sudo apt install ./build/packages/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --packages

# Only what the packages ship: the programs, Help, the manual pages and the data, without the
# tests and the benchmark (the build of scripts/run.sh).
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
rm -rf build/packages
cpack --config build-run/CPackConfig.cmake -B build/packages
rm -rf build/packages/_CPack_Packages
lintian build/packages/*.deb
ls -l build/packages/*.deb
