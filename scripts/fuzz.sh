#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds every fuzz target of fuzz/targets.txt with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/) and runs them all at once for SECONDS (default 60),
# so that the cores' time is shared evenly between the targets by the scheduler and the run ends
# after SECONDS whatever the number of targets.
# Each starts from its seed corpus in fuzz/corpus/NAME; new inputs go to build-fuzz/corpus/NAME,
# never into the repository. A finding (crash, sanitizer report, leak, hang, memory over the
# limit) is kept as build-fuzz/findings/NAME-* and the script fails. At the end each target's
# executions and executions a second are printed.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cores=$(nproc)

mapfile -t lines < <(grep -v -e '^#' -e '^[[:space:]]*$' fuzz/targets.txt)
targets=() corpora=()
for line in "${lines[@]}"; do
  read -r target corpus <<<"$line"
  targets+=("$target") corpora+=("$corpus")
done
share=$seconds

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCELLWEAVE_FUZZ=ON -DCELLWEAVE_SANITIZE=ON -DCELLWEAVE_BUILD_UI=OFF \
  -DCELLWEAVE_BUILD_TESTS=OFF -DCELLWEAVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j "$cores"

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-fuzz
# Findings of earlier runs were reported by them.
rm -rf findings && mkdir -p findings logs

# One target for its share; its log holds libFuzzer's final statistics.
run_target() {
  local target=$1 corpus=$2
  mkdir -p "corpus/$corpus"
  # The targets keep their inputs to milliseconds, but a process at low priority on a loaded
  # machine can wait tens of seconds for a core: an input is hung only after 120 s.
  "./fuzz/$target" -max_total_time="$share" -timeout=120 -rss_limit_mb=2048 \
    -artifact_prefix="findings/$target-" -print_final_stats=1 \
    "corpus/$corpus" "../fuzz/corpus/$corpus" >"logs/$target.log" 2>&1
}

failed=0
pids=()
for ((i = 0; i < ${#targets[@]}; ++i)); do
  run_target "${targets[i]}" "${corpora[i]}" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

total=0
printf '%-24s %14s %10s %12s\n' target executions seconds "per second"
for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "logs/$target.log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "logs/$target.log" | tail -n 1)
  runs=${runs:-0} time=${time:-$share}
  ((time > 0)) || time=1
  total=$((total + runs))
  printf '%-24s %14d %10d %12d\n' "$target" "$runs" "$time" $((runs / time))
  if ! grep -q '^Done [0-9]* runs' "logs/$target.log"; then
    echo "--- $target did not finish cleanly:"
    tail -n 40 "logs/$target.log"
    failed=1
  fi
done
printf '%-24s %14d\n' total "$total"
# slow-unit-* files only report inputs slower than 10 s, which a loaded machine makes too.
real_findings=$(ls findings | grep -v -e '-slow-unit-' || true)
if [ -n "$real_findings" ]; then
  echo "findings:"
  ls findings
  failed=1
fi
exit "$failed"
