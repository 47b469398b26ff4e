#!/usr/bin/env bash
# Installs, through apt, whatever of the build and test dependencies is missing.
# Fast when everything is there: it asks dpkg first and calls apt only for the rest.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libcairo2-dev
  libgtest-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra
  qt6-base-dev librsvg2-bin
  xvfb xauth
)
# --packages: what scripts/package.sh needs besides the build (dpkg-shlibdeps, lintian);
# --tests: that, and what the tests check with.
if [ "${1:-}" = "--packages" ] || [ "${1:-}" = "--tests" ]; then
  packages+=(dpkg-dev lintian)
fi
if [ "${1:-}" = "--tests" ]; then
  packages+=(imagemagick x11-utils xclip xdotool poppler-utils xdg-utils cups printer-driver-cups-pdf)
  packages+=(appstream desktop-file-utils man-db clang libclang-rt-14-dev openbox)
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
