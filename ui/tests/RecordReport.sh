#!/bin/sh
# SPDX-License-Identifier: MIT
# Stands in for cellweave-report: writes the title and the text of the report to the log.
printf '%s\n%s\n' "$1" "$2" >> "$CELLWEAVE_PROBE_LOG"
