#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion the build made: bash lists it for cellweave-render and completes an
# option's start to the option. Usage: CompletionTest.sh SCRIPT
set -euo pipefail
script=$1
listed=$(bash -c "source '$script'; complete -p cellweave-render")
case "$listed" in
  *"-F _cellweave_render cellweave-render"*) ;;
  *) echo "FAIL: complete -p says: $listed"; exit 1 ;;
esac
completed=$(bash -c "source '$script'; COMP_WORDS=(cellweave-render --orien); COMP_CWORD=1; \
  _cellweave_render; echo \"\${COMPREPLY[*]}\"")
[ "$completed" = "--orientation" ] || { echo "FAIL: --orien completes to \"$completed\""; exit 1; }
several=$(bash -c "source '$script'; COMP_WORDS=(cellweave-render --no-s); COMP_CWORD=1; \
  _cellweave_render; echo \"\${COMPREPLY[*]}\"")
[ "$several" = "--no-smooth --no-sideless" ] || { echo "FAIL: --no-s completes to \"$several\""; exit 1; }
echo "bash completes --orien to --orientation"
