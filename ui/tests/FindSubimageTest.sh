#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# find_subimage finds a crop of a noise picture at the place it was cut from, and refuses the
# crop once one of its pixels differs. Usage: FindSubimageTest.sh FIND_SUBIMAGE
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/convert -size 90x60 xc: +noise Random -alpha off -depth 8 whole.png
/usr/bin/convert whole.png -crop 30x20+41+17 +repage part.png
/usr/bin/convert part.png -fill '#010203' -draw 'point 29,19' changed.png
found=$("$tool" whole.png part.png)
[ "$found" = "41 17" ] || { echo "FAIL: the crop was found at '$found', not at 41 17"; exit 1; }
if "$tool" whole.png changed.png; then echo "FAIL: a changed crop was found"; exit 1; fi
echo "the crop lies at $found; the changed one nowhere"
