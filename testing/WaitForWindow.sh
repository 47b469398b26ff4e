# SPDX-License-Identifier: MIT
# Sourced by the tests that drive a program on the X server in DISPLAY (needs xdotool).
#
# wait_for_window TITLE [LOG]: prints the id of the first visible window titled exactly TITLE as
# soon as there is one, for up to ten seconds; otherwise fails with the title and, when LOG is
# given, what the program wrote there. A window that exists but is not mapped yet does not count:
# a screenshot or a key press right after would miss it.
wait_for_window() {
  local title=$1 log=${2:-} id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  if [ -n "$log" ]; then
    echo "FAIL: no window named '$title'; the program said: $(cat "$log")" >&2
  else
    echo "FAIL: no window named '$title'" >&2
  fi
  return 1
}
