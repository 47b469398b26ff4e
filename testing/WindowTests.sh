# SPDX-License-Identifier: MIT
# Sourced by the tests that drive a program on the X server in DISPLAY (needs xdotool).
#
# enter_scratch_folder: makes a fresh folder with a private runtime folder in it (Qt warns
# without one), goes into it and names it in scratch_folder; removing it is the caller's.
enter_scratch_folder() {
  scratch_folder=$(mktemp -d)
  export XDG_RUNTIME_DIR="$scratch_folder/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cd "$scratch_folder"
}

# start_in_scratch_folder PROGRAM: runs PROGRAM in the background from a fresh folder (as
# enter_scratch_folder makes it), and sets program_pid; on exit the program is stopped and the
# folder removed.
start_in_scratch_folder() {
  enter_scratch_folder
  "$1" &
  program_pid=$!
  trap 'kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true
        rm -rf "$scratch_folder"' EXIT
}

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
