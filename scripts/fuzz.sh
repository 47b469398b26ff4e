#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers (the settings file, the picture reader) with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-fuzz/) and runs each for SECONDS (default 60) on both cores, starting from the seed
# corpora in fuzz/corpus and fuzz/pictures. New inputs it finds go to build-fuzz/corpus, never into the repository;
# a crashing input is kept as build-fuzz/crash-* and the script fails.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCELLWEAVE_FUZZ=ON -DCELLWEAVE_SANITIZE=ON -DCELLWEAVE_BUILD_UI=OFF \
  -DCELLWEAVE_BUILD_TESTS=OFF -DCELLWEAVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target settings_fuzzer picture_fuzzer -j "$(nproc)"

mkdir -p build-fuzz/corpus build-fuzz/picture-corpus
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-fuzz
# An input counts as hung after 120 s. Instrumented, a dense grid of thousands of hexes with lines
# thousands of pixels thick takes over 30 s to draw (0.14 s in the optimised build), which is
# slow, not hung.
./fuzz/settings_fuzzer -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 \
  -jobs="$(nproc)" -workers="$(nproc)" -print_final_stats=1 \
  corpus ../fuzz/corpus 2>fuzz.log || { tail -n 60 fuzz.log fuzz-*.log 2>/dev/null; exit 1; }
grep -h -E "stat::number_of_executed_units|Done [0-9]+ runs" fuzz-*.log fuzz.log 2>/dev/null | tail -n 4
# The picture reader: a broken picture must be refused in well under a second, so 5 s is a hang;
# its limits keep a run within 64 MiB of pictures.
rm -f fuzz-*.log
./fuzz/picture_fuzzer -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
  -jobs="$(nproc)" -workers="$(nproc)" -print_final_stats=1 \
  picture-corpus ../fuzz/pictures 2>picture-fuzz.log ||
  { tail -n 60 picture-fuzz.log fuzz-*.log 2>/dev/null; exit 1; }
grep -h -E "stat::number_of_executed_units|Done [0-9]+ runs" fuzz-*.log picture-fuzz.log \
  2>/dev/null | tail -n 4
