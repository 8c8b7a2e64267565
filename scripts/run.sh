#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window.
#   bash scripts/run.sh          opens the made-up sample district (built once into
#                                build/sample/, reused while it is there)
#   bash scripts/run.sh PATH     opens the map at PATH (.shp or .zip) instead
set -euo pipefail
map=()
if [ $# -gt 0 ]; then
  # The map as the caller named it, before the folder changes.
  map=("$1")
  [ -e "$1" ] && map=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")")
  shift
  map+=("$@")
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ ${#map[@]} -eq 0 ]; then
  # Made-up land with the real legal-dong codes of 가평군, so that the load's checks
  # pass and the preview gives real addresses; not a real map.
  district=가평군
  sample="$PWD/build/sample/예제_가상지적도_${district}.zip"
  if [ ! -e "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    build/bin/navrik_make_cadastre "$sample" 3000 --district "$district" \
      --legal-dong-codes resources/legal-dong-codes.tsv --sigungu-extents resources/sigungu-extents.tsv
  fi
  map=("$sample")
fi
exec build/bin/navrik "${map[@]}"
