#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the built help document against its source and the programs:
# - the text has the section "Your first printable grid" and, in order, the numbered caption of
#   every picture Help.md names;
# - every line of the settings file has its row in the reference, with the value that
#   cellweave-render writes for the defaults;
# - the document holds the pictures in the order Help.md names them, each at the size of the PNG
#   the build made, and the first, the window picture, has the main window's client size.
# - the title names the project's version.
# Usage: CheckHelpDocument.sh HELP.pdf Help.md PICTURE_FOLDER CELLWEAVE-RENDER UI_SOURCE_FOLDER
#        VERSION
set -euo pipefail
pdf=$1
markdown=$2
pictures=$3
render=$4
ui_source=$5
version=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# pdftotext gives the ligatures of the laid-out text as single characters and starts each page
# with a form feed
unligature() { sed 's/\f//g; s/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬀ/ff/g; s/ﬃ/ffi/g; s/ﬄ/ffl/g'; }
pdftotext "$pdf" - | unligature | tr '\n' ' ' | tr -s ' ' >"$work/flow.txt"
pdftotext -layout "$pdf" - | unligature >"$work/layout.txt"

grep -qF "Your first printable grid" "$work/flow.txt" || fail "no section \"Your first printable grid\""
title=$(grep -m1 . "$work/layout.txt" | sed 's/^ *//; s/ *$//')
[ "$title" = "Cellweave $version" ] || fail "the title is \"$title\", not \"Cellweave $version\""

# Pictures and their captions, in the order of Help.md.
mapfile -t names < <(sed -n 's/^ *!\[[^]]*\](\([^)]*\.png\)) *$/\1/p' "$markdown")
mapfile -t captions < <(sed -n 's/^ *!\[\([^]]*\)\]([^)]*\.png) *$/\1/p' "$markdown")
[ "${#names[@]}" -ge 2 ] || fail "Help.md names ${#names[@]} pictures"
rest=$(cat "$work/flow.txt")
for i in "${!captions[@]}"; do
  caption="Picture $((i + 1)). ${captions[$i]}"
  if [[ "$rest" == *"$caption"* ]]; then
    rest=${rest#*"$caption"}
  else
    fail "caption missing or out of order: $caption"
  fi
done
echo "captions: ${#captions[@]} in order"

# The settings reference: row N begins with N, has a description and ends with the value that
# the defaults write on line N.
"$render" --quiet --save-settings "$work/VKZ.dat"
mapfile -t defaults < <(tr -d '\r' <"$work/VKZ.dat")
[ "${#defaults[@]}" = 38 ] || fail "cellweave-render wrote ${#defaults[@]} lines, not 38"
for i in "${!defaults[@]}"; do
  line=$((i + 1))
  awk -v n="$line" -v value="${defaults[$i]}" '
    { sub(/[ \t]+$/, "") }
    $1 == n && NF > 2 && substr($0, length($0) - length(value)) == " " value { found = 1 }
    END { exit found ? 0 : 1 }' "$work/layout.txt" ||
    fail "no reference row for line $line with the default \"${defaults[$i]}\""
done
echo "settings reference: ${#defaults[@]} lines checked"

# The pictures in the document: "image" rows of pdfimages (a picture with transparency adds an
# "smask" row), page by page in the order they are drawn.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
mapfile -t images < <(pdfimages -list "$pdf" | awk '$3 == "image" { print $4, $5 }')
[ "${#images[@]}" = "${#names[@]}" ] ||
  fail "the document holds ${#images[@]} pictures, Help.md names ${#names[@]}"
for i in "${!names[@]}"; do
  expected=$(png_size "$pictures/${names[$i]}")
  [ "${images[$i]:-none}" = "$expected" ] ||
    fail "picture $((i + 1)) (${names[$i]}) is ${images[$i]:-missing} in the document, $expected as built"
done

# The window picture: the main window's client area as the program builds it, no frame and no
# scaling.
width=$(sed -n 's/.*MainClientWidth = \([0-9]*\);.*/\1/p' "$ui_source/Windows.h")
height=$(sed -n 's/.*MainClientHeight = \([0-9]*\);.*/\1/p' "$ui_source/Windows.h")
[ "${names[0]:-}" = window.png ] || fail "the first picture is ${names[0]:-none}, not window.png"
[ "$(png_size "$pictures/window.png")" = "$width $height" ] ||
  fail "window.png is $(png_size "$pictures/window.png"), the main window ${width} x ${height}"
[ "${images[0]:-}" = "$width $height" ] ||
  fail "the window picture is ${images[0]:-missing} in the document, the main window ${width} x ${height}"
echo "pictures: ${#images[@]}, the window ${images[0]:-missing}"

[ "$failures" = 0 ] || exit 1
echo "help document as expected"
