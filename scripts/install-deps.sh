#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, through apt, whatever of the build and test dependencies is missing.
# Fast when everything is there: it asks dpkg first and calls apt only for the rest.
set -euo pipefail

# What building and running the programs needs (scripts/run.sh): the compiler, CMake and
# pkg-config (it finds cairo and FFTW), the libraries (cairo for SVG and PDF; libjpeg-turbo,
# libwebp and libtiff for the pictures a grid is laid on, libexif for the resolution a WebP
# states; FFTW for finding a grid in a picture),
# Qt, rsvg-convert for the
# icons, the fonts the grids are drawn with, and xdg-open, through which Help opens the document
# in the desktop's PDF viewer, GDAL, which writes the grid for GIS, and libxml2, which lays out
# the SVG for editing.
packages=(
  cmake ninja-build g++ pkg-config
  libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libcairo2-dev libfftw3-dev
  libjpeg62-turbo-dev libwebp-dev libtiff-dev libexif-dev
  fonts-liberation fonts-dejavu-core
  qt6-base-dev libxcb1-dev librsvg2-bin xdg-utils libgdal-dev libxml2-dev
)
# --packages: what scripts/package.sh needs besides: its build includes the tests (GoogleTest),
# and dpkg-shlibdeps and lintian.
# --tests: that, and what the tests build and check with: clang-format, Xvfb (xauth must be
# named), the condensed DejaVu faces of the font tests, ImageMagick's import and convert,
# xwininfo (x11-utils), xclip, xdotool, poppler-utils (pdfinfo, pdftoppm, pdftotext and
# pdfimages), Ghostscript (which prints a PDF page at its UserUnit), CUPS and its PDF printer, openbox (a window manager), appstreamcli,
# desktop-file-validate, man, clang with its runtime for the fuzzer, and the programs that read
# the exported grids back: GDAL's ogrinfo and gdalinfo, Tiled's tmxrasterizer and Inkscape.
if [ "${1:-}" = "--packages" ] || [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev dpkg-dev lintian)
fi
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang-format xvfb xauth fonts-dejavu-extra)
  packages+=(imagemagick x11-utils xclip xdotool poppler-utils cups printer-driver-cups-pdf)
  packages+=(appstream desktop-file-utils man-db clang libclang-rt-14-dev openbox)
  packages+=(gdal-bin tiled inkscape ghostscript)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
# fonts installed just now must be visible to fontconfig at once
fc-cache -f >/dev/null 2>&1 || true
