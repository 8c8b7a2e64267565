#!/usr/bin/env bash
# Makes the Windows icon (navrik.ico) from resources/navrik.svg.
#
# Usage: packaging/windows/make_icon.sh <output .ico>
#   (the Windows build makes build-win64/src/navrik.ico with it for the program's resource)
#
# Each size is rendered from the SVG on its own (rsvg-convert) rather than scaled
# down from one large bitmap, so the small sizes the shell shows stay sharp; the
# sizes are packed into one .ico with ImageMagick. Installs librsvg2-bin and
# imagemagick when missing (non-interactive apt-get, needs root).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <output .ico>" >&2
  exit 2
fi
out=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
svg=$root/resources/navrik.svg

missing=()
command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
[ -x /usr/bin/convert ] || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pngs=()
for size in 256 128 64 48 32 24 16; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "$tmp/icon-$size.png" "$svg"
  pngs+=("$tmp/icon-$size.png")
done
mkdir -p "$(dirname "$out")"
# Debian's own ImageMagick by path: the transparency of the icon must survive.
/usr/bin/convert "${pngs[@]}" "$out"
