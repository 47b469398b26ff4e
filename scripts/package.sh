#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages, cellweave-cli and cellweave, into build/packages/ and checks
# them with lintian. Installing them: sudo apt install ./build/packages/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --packages

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
rm -rf build/packages
cpack --config build/CPackConfig.cmake -B build/packages
rm -rf build/packages/_CPack_Packages
lintian build/packages/*.deb
ls -l build/packages/*.deb
