#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ProgramCommandLineTest.sh PROGRAM VERSION: the desktop program answers --help, --version and a
# usage error on the terminal without a display, and without a display it says so in one line
# and ends with 1 instead of aborting.
set -uo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run CASE ARGS...: the program with no display at all; leaves code, out and err
run() {
  local name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$@" \
    >"$work/$name.out" 2>"$work/$name.err"
  code=$?
  out=$(cat "$work/$name.out")
  err=$(cat "$work/$name.err")
}

for option in --version -V; do
  run version "$program" "$option"
  [ "$code" -eq 0 ] || fail "$option ends with $code"
  [ "$out" = "cellweave $version" ] || fail "$option prints \"$out\""
  [ -z "$err" ] || fail "$option writes to standard error: $err"
done

for option in --help -h; do
  run help "$program" "$option"
  [ "$code" -eq 0 ] || fail "$option ends with $code"
  for word in "Usage: cellweave" "--help" "--version" "-V"; do
    grep -qF -- "$word" <<<"$out" || fail "$option does not mention $word"
  done
  [ -z "$err" ] || fail "$option writes to standard error: $err"
done

for args in "--no-such-option" "a-file.dat" "-V --bogus" "map.png other.png"; do
  # shellcheck disable=SC2086
  run usage "$program" $args
  [ "$code" -eq 2 ] || fail "cellweave $args ends with $code, not 2"
  [ -z "$out" ] || fail "cellweave $args writes to standard output: $out"
  [ "$(sed -n 2p <<<"$err")" = "Try 'cellweave --help'." ] ||
    fail "cellweave $args does not point to --help: $err"
  [ "$(wc -l <<<"$err")" -eq 2 ] || fail "cellweave $args says more than two lines: $err"
done

run nodisplay "$program"
[ "$code" -eq 1 ] || fail "without a display the program ends with $code, not 1"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "without a display it says more than one line: $err"
grep -q "^cellweave: no display" <<<"$err" || fail "without a display it says: $err"

# A display that is named but not there: an X display number with no socket.
number=97
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run unreachable env DISPLAY=":$number" "$program"
[ "$code" -eq 1 ] || fail "with DISPLAY=:$number the program ends with $code, not 1"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "with DISPLAY=:$number it says more than one line: $err"
grep -qF "\":$number\"" <<<"$err" || fail "with DISPLAY=:$number it does not name it: $err"

[ $failures -eq 0 ] && echo "cellweave answers --help, --version, usage errors and a missing display"
exit $(( failures > 0 ))
