#!/usr/bin/env bash
# Cross-builds the program and its test programs for 64-bit Windows (MinGW-w64, posix
# threads) against the dependency prefix, and assembles in build-win64/:
#
#   bin/navrik.exe, bin/test_*.exe       the programs as built (test.sh runs them)
#   navrik-<version>-win64/              the portable folder: navrik.exe, the DLLs it
#                                        needs and nothing else (stripped), Qt's plugins,
#                                        share/gdal, share/proj (proj.db), help.txt, the
#                                        legal-dong table, the district boxes, the icon,
#                                        the marker, Qt's Korean texts
#                                        (translations/qtbase_ko.qm)
#   navrik-<version>-win64.zip           that folder, zipped
#   navrik-<version>-win64-setup.exe     the installer (packaging/windows/installer.nsi)
#
# The prefix: NAVRIK_WIN64_PREFIX (as it is), else the one build-deps.sh made, else the
# prebuilt archive (NAVRIK_WIN64_ARCHIVE, default ../shared/windows/win64-deps-*.tar.xz
# beside the repository) unpacked once into ${XDG_CACHE_HOME:-~/.cache}/navrik/ and
# completed there by build-deps.sh --on-top-of with what it lacks (Expat, iconv, FreeXL
# and GDAL's spreadsheet drivers, libjpeg, qpdf; built once, then reused).
#
#   packaging/windows/build.sh          (NAVRIK_JOBS: build parallelism, default all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$SECONDS
jobs=${NAVRIK_JOBS:-$(nproc)}
build=$root/build-win64
step_started=$SECONDS
step() { printf 'build-win64: %-44s %4ss\n' "$1" "$(( SECONDS - step_started ))"; step_started=$SECONDS; }

# --- host packages (only the missing ones) ------------------------------------
NAVRIK_SETUP_EXTRA="${NAVRIK_SETUP_EXTRA:-} $(tr '\n' ' ' <"$root/packaging/windows/host-packages.txt")" \
  bash "$root/scripts/setup.sh"
step "host packages"

# --- the dependency prefix -------------------------------------------------------
# shellcheck source=find_prefix.sh
source "$root/packaging/windows/find_prefix.sh"
prefix=$(navrik_win64_prefix)
echo "build-win64: prefix $prefix"
step "dependency prefix"

# --- configure and build ---------------------------------------------------------
gtest_args=()
# A prefix without GoogleTest (the prebuilt archive) gets it built from Debian's sources.
if [ ! -d "$prefix/deps/lib/cmake/GTest" ]; then
  gtest_args=(-DNAVRIK_GTEST_SOURCE_DIR=/usr/src/googletest)
fi
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache} CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi
toolchain_file=$prefix/qt/lib/cmake/Qt6/qt.toolchain.cmake
# CMake keeps the toolchain (and every library path) of a build folder's first
# configure, whatever is passed later: a build folder made against another prefix
# (or not known to be made against this one) starts again, ccache keeping that cheap.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/navrik-prefix.txt" 2>/dev/null)" != "$prefix" ]; then
  echo "build-win64: $build was configured against another prefix: configuring it again"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DNAVRIK_BUILD_TESTS=ON "${gtest_args[@]}" >/dev/null
echo "$prefix" >"$build/navrik-prefix.txt"
step "configure"
cmake --build "$build" --parallel "$jobs"
step "build (navrik.exe and the test programs)"

# --- the portable folder ---------------------------------------------------------
version=$(cat "$build/navrik-version.txt")
name=navrik-$version-win64
folder=$build/$name
rm -rf "$folder" "$build/$name.zip"
mkdir -p "$folder"

dll_dirs=("$prefix/deps/bin" "$prefix/qt/bin")
# The DLLs a PE file imports that come with us (the system's own are not in these folders).
imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
find_dll() {
  local d hit
  for d in "${dll_dirs[@]}"; do
    hit=$(find "$d" -maxdepth 1 -iname "$1" -print -quit)
    [ -n "$hit" ] && { echo "$hit"; return 0; }
  done
  return 1
}
declare -A copied=()
copy_with_dlls() {  # copy_with_dlls FILE DEST_DIR: FILE, then every DLL it needs, into the folder's top
  local file=$1 dest=$2 dll path
  cp "$file" "$dest/"
  local queue=("$dest/$(basename "$file")")
  while [ ${#queue[@]} -gt 0 ]; do
    local current=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
      local key=${dll,,}
      [ -n "${copied[$key]:-}" ] && continue
      path=$(find_dll "$dll") || continue
      copied[$key]=1
      cp "$path" "$folder/"
      queue+=("$folder/$(basename "$path")")
    done < <(imports "$current")
  done
}
copy_with_dlls "$build/bin/navrik.exe" "$folder"
# Qt loads these from <program folder>/<kind>/ (the program's folder is on its plugin path).
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll; do
  mkdir -p "$folder/$(dirname "$plugin")"
  copy_with_dlls "$prefix/qt/plugins/$plugin" "$folder/$(dirname "$plugin")"
done
mkdir -p "$folder/share"
cp -r "$prefix/deps/share/gdal" "$folder/share/gdal"
mkdir -p "$folder/share/proj"
cp "$prefix/deps/share/proj/"* "$folder/share/proj/" 2>/dev/null || true
[ -f "$folder/share/proj/proj.db" ] || { echo "build-win64: the prefix has no proj.db" >&2; exit 1; }
cp resources/help.txt resources/legal-dong-codes.tsv resources/sigungu-extents.tsv "$folder/"
# Qt's own texts in Korean: the .qm of Debian's Qt, the same version as the prefix's.
qt_korean=/usr/share/qt6/translations/qtbase_ko.qm
[ -f "$qt_korean" ] || { echo "build-win64: no $qt_korean (qt6-translations-l10n)" >&2; exit 1; }
mkdir -p "$folder/translations"
cp "$qt_korean" "$folder/translations/"
cp "$build/src/navrik.ico" "$folder/navrik.ico"
# The marker: this folder is a packaged distribution whose resource directory is itself.
cp packaging/navrik-distribution "$folder/navrik-distribution"
find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
step "portable folder ($(du -sm "$folder" | cut -f1) MB, $(find "$folder" -maxdepth 1 -iname '*.dll' | wc -l) DLLs)"

(cd "$build" && zip -qr9 "$name.zip" "$name")
step "zip ($(du -m "$build/$name.zip" | cut -f1) MB)"

# --- the installer -----------------------------------------------------------------
nsi=$root/packaging/windows/installer.nsi
rm -f "$build/$name-setup.exe"  # never a stale installer beside a new folder
if [ -f "$nsi" ]; then
  makensis -V2 -DVERSION="$version" -DSRCDIR="$folder" -DOUTFILE="$build/$name-setup.exe" "$nsi"
  step "installer ($(du -m "$build/$name-setup.exe" | cut -f1) MB)"
else
  echo "build-win64: no packaging/windows/installer.nsi yet: no installer"
fi
echo "build-win64: done in $(( SECONDS - started ))s: $folder"
