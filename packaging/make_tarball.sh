#!/usr/bin/env bash
# Builds a relocatable NAVRIK tarball: navrik-<version>-linux-<arch>.tar.gz.
#
# The tarball is a packaged distribution: bin/navrik, and share/navrik with the
# marker file, help.txt and copies of GDAL's and PROJ's data (gdal/, proj/), so
# the program points both libraries at its own data wherever it is unpacked.
# It links the system's shared libraries (Debian 12: Qt 6.4, GDAL 3.6, PROJ 9.1,
# GEOS 3.11); the copied data must match those versions, so build it on the
# release it is meant for.
#
# Usage: packaging/make_tarball.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR  build tree to use or create (default: <repo>/build-release)
#   OUT_DIR    where the tarball goes (default: BUILD_DIR)
# NAVRIK_JOBS sets the build parallelism (default: nproc).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-release}
out=${2:-$build}
jobs=${NAVRIK_JOBS:-$(nproc)}

die() { echo "make_tarball: $*" >&2; exit 1; }

# A fresh tree gets a release build without tests; an existing one is used as
# configured (the build step below re-runs CMake when its files changed).
if [ ! -f "$build/CMakeCache.txt" ]; then
  gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  cmake -S "$repo" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DNAVRIK_BUILD_TESTS=OFF
fi
cmake --build "$build" --target navrik --parallel "$jobs"

version=$(cat "$build/navrik-version.txt" 2>/dev/null) || die "no navrik-version.txt in $build (packaging rules not configured?)"
name="navrik-${version}-linux-$(uname -m)"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
cmake --install "$build" --component navrik --prefix "$root" --strip >/dev/null

res="$root/share/navrik"
[ -x "$root/bin/navrik" ] || die "install did not produce bin/navrik"
[ -f "$res/help.txt" ] || die "install did not produce share/navrik/help.txt"
[ -f "$res/legal-dong-codes.tsv" ] || die "install did not produce share/navrik/legal-dong-codes.tsv"
[ -f "$res/sigungu-extents.tsv" ] || die "install did not produce share/navrik/sigungu-extents.tsv"
# The install rules already put the marker there; make sure of it all the same.
[ -e "$res/navrik-distribution" ] || printf 'NAVRIK packaged distribution\n' >"$res/navrik-distribution"

# Data folders of the libraries this build links against.
gdal_data=""
command -v gdal-config >/dev/null && gdal_data=$(gdal-config --datadir)
[ -d "$gdal_data" ] || gdal_data=/usr/share/gdal
proj_data=""
command -v pkg-config >/dev/null && proj_data=$(pkg-config --variable=datadir proj 2>/dev/null || true)
[ -d "$proj_data" ] || proj_data=/usr/share/proj
[ -d "$gdal_data" ] || die "GDAL data folder not found (install gdal-data)"
[ -f "$proj_data/proj.db" ] || die "proj.db not found in $proj_data (install proj-data)"

# -L: links become real files, so nothing points back into this machine.
mkdir -p "$res/gdal" "$res/proj"
cp -RL "$gdal_data/." "$res/gdal/"
cp -RL "$proj_data/." "$res/proj/"

mkdir -p "$out"
tarball="$(cd "$out" && pwd)/$name.tar.gz"
tar -C "$stage" --owner=0 --group=0 --numeric-owner -czf "$tarball" "$name"
echo "$tarball"
