#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CheckManPage.sh PAGE PROGRAM SECTION...: PAGE renders with man -l without a warning, holds
# every SECTION as a heading, and names every option that PROGRAM --help lists.
set -euo pipefail
page=$1 program=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ASCII at a wide measure: no option is hyphenated or broken across lines.
LC_ALL=C MANWIDTH=200 man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings"
if [ -s "$scratch/warnings" ]; then
  echo "man -l $page warns:" >&2
  cat "$scratch/warnings" >&2
  exit 1
fi
# man overstrikes bold and underlined text when its output is not a terminal
sed -e 's/.\x08//g' "$scratch/page.txt" >"$scratch/plain.txt"

status=0
for section in "$@"; do
  grep -qx "$section" "$scratch/plain.txt" || { echo "no section \"$section\" in $page" >&2; status=1; }
done

QT_QPA_PLATFORM=offscreen "$program" --help >"$scratch/help.txt"
mapfile -t options < <(grep -oE -- '(^|[ ,[])--?[A-Za-z][A-Za-z-]*' "$scratch/help.txt" |
                       sed -E 's/^[ ,[]//' | sort -u)
[ ${#options[@]} -gt 0 ] || { echo "$program --help lists no options" >&2; exit 1; }
for option in "${options[@]}"; do
  grep -qE -- "(^|[^A-Za-z-])$option([^A-Za-z-]|$)" "$scratch/plain.txt" ||
    { echo "$page does not describe $option, which $program --help lists" >&2; status=1; }
done
[ $status -eq 0 ] && echo "$page: renders cleanly, ${#options[@]} options of $program described"
exit $status
