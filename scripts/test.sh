#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test: the normal build, then the
# core libraries again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --tests

jobs=$(nproc)
# Warnings fail this build, here and in CI, so none creeps in unseen.
cmake --preset default -DCELLWEAVE_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# Every fuzz target at once for 100 seconds (scripts/fuzz.sh says which and how fast).
./scripts/fuzz.sh 100

cmake --preset sanitize -DCELLWEAVE_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
