#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and its tests need,
# only those still missing, without questions. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libgdal-dev gdal-bin libproj-dev proj-bin proj-data libgeos-dev libqpdf-dev qpdf
  libgtest-dev libxml2-utils libxml2-dev
  fonts-nanum fonts-noto-cjk fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick zip xclip
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev
  poppler-utils gpsbabel python3-xlwt
)
[ "${NAVRIK_SETUP_EXTRA:-}" ] && read -r -a extra <<<"$NAVRIK_SETUP_EXTRA" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
