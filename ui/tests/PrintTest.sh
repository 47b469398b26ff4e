#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs PROGRAM (the print test) against a CUPS PDF printer: starts cupsd unless one is running,
# adds the printer as the default, and stops the cupsd it started. Usage: PrintTest.sh PROGRAM
set -euo pipefail
program=$1

if [ ! -x /usr/sbin/cupsd ] || [ ! -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
  echo "cups and printer-driver-cups-pdf are not installed"
  exit 77
fi

pid=""
# The printer this test adds, and the default it replaces, are put back as they were.
added=""
old_default=""
cleanup() {
  if [ -n "$added" ]; then
    lpadmin -x CellweavePDF 2>/dev/null || true
    [ -n "$old_default" ] && lpadmin -d "$old_default" 2>/dev/null || true
  fi
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  /usr/sbin/cupsd -f &
  pid=$!
  for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
fi
lpstat -r | grep -q 'is running' || { echo "FAIL: cupsd did not start"; exit 1; }
old_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
if ! lpstat -p CellweavePDF >/dev/null 2>&1; then
  added=yes
fi
lpadmin -p CellweavePDF -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
lpadmin -d CellweavePDF

# cups-pdf writes into the PDF folder of the job's user.
home=$(getent passwd "$(id -un)" | cut -d: -f6)
export CELLWEAVE_PDF_FOLDER="$home/PDF"
mkdir -p "$CELLWEAVE_PDF_FOLDER"
"$program"
