#!/usr/bin/env bash
# Builds the 64-bit Windows dependency prefix from Debian's own source packages
# (the versions the Linux build uses) with MinGW-w64 (posix threads):
#
#   zlib, sqlite3, GoogleTest, PROJ (with proj.db), GEOS, Expat, iconv (glib's
#   win_iconv.c), FreeXL, GDAL (with the XLSX, ODS and XLS drivers), libjpeg-turbo,
#   qpdf, Qt qtbase
#
# Usage: packaging/windows/build-deps.sh [--jobs N] [--keep-work]
#        packaging/windows/build-deps.sh --print-prefix
#        packaging/windows/build-deps.sh --on-top-of PREFIX [--print-prefix]
#
# --on-top-of PREFIX completes an older prefix (the prebuilt archive unpacked) with
# what it lacks, judged by its content: no Expat, iconv, FreeXL, libjpeg or qpdf
# (its CMake package), a GDAL without the XLSX, ODS and XLS drivers. A copy of
# PREFIX gets only those steps (GDAL again with this recipe's configuration) in
# ${XDG_CACHE_HOME:-$HOME/.cache}/navrik/win64-deps-ontop-<key>/, keyed by PREFIX's
# files and the steps' recipe; a PREFIX that lacks nothing is printed as it is.
# Measured on the prebuilt archive with --jobs 2 on a machine shared with other
# builds: 608 s (CPU seconds: GDAL 764, qpdf 290, libjpeg 30, the rest 40).
#
# The prefix lands in ${XDG_CACHE_HOME:-$HOME/.cache}/navrik/win64-deps-<recipe>/,
# where <recipe> is a hash of the build steps' code, the source versions and the
# patches in packaging/windows/patches/ (comments do not count):
#   toolchain.cmake   MinGW-w64 toolchain searching only this folder and the MinGW sysroot
#   deps/             zlib, sqlite3, PROJ, GEOS, GDAL, GoogleTest, the MinGW runtime DLLs
#   qt/               Qt (Core, Gui, Widgets, platform/style plugins); its
#                     qt/lib/cmake/Qt6/qt.toolchain.cmake is the CMAKE_TOOLCHAIN_FILE to use
# A finished prefix is reused as it is. While building, everything lives in
# win64-deps.partial/ beside it with a stamp per finished step, so a rerun after
# a failure (or a fix of this script) resumes at the first step whose recipe
# changed. --print-prefix prints the finished prefix's path (exit status 1 when
# it has not been built).
#
# Needs root for the missing host packages and the deb-src entry, the network
# for the source packages (~80 MB) and ~4 GB of disk while building. Measured
# with --jobs 2 under nice on a 2-core machine busy with other builds: sources
# 80 s, zlib 51 s, sqlite3 331 s, GoogleTest 124 s, PROJ 27 min, GEOS ~25 min,
# GDAL 37 min, then Qt (the longest: about 55 CPU-minutes); on two idle cores
# the whole takes about an hour. NAVRIK_DEPS_JOBS sets the job count (default:
# all cores).
set -euo pipefail

# The whole script is one group, read before it runs: editing this file while a
# long build runs (to fix a later step) cannot derail the running copy.
{
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=${NAVRIK_DEPS_JOBS:-$(nproc)}
keep_work=0
print_prefix=0
on_top_of=
while [ $# -gt 0 ]; do
  case "$1" in
    --on-top-of) on_top_of=$2; shift 2 ;;
    --on-top-of=*) on_top_of=${1#*=}; shift ;;
    --jobs|-j) jobs=$2; shift 2 ;;
    --jobs=*) jobs=${1#*=}; shift ;;
    --keep-work) keep_work=1; shift ;;
    --print-prefix) print_prefix=1; shift ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-deps.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done

# --- the recipe --------------------------------------------------------------
# Source package versions: the ones Debian 12 builds the Linux program against.
declare -A SRC_VERSION=(
  [zlib]=1:1.2.13.dfsg-1
  [sqlite3]=3.40.1-2+deb12u2
  [proj]=9.1.1-1
  [geos]=3.11.1-1
  [expat]=2.5.0-1+deb12u2
  [glib2.0]=2.74.6-2+deb12u6
  [freexl]=1.0.6-2
  [gdal]=3.6.2+dfsg-1
  [libjpeg-turbo]=1:2.1.5-2
  [qpdf]=11.3.0-1+deb12u1
  [qt6-base]=6.4.2+dfsg-10
)
SRC_ORDER=(zlib sqlite3 proj geos expat glib2.0 freexl gdal libjpeg-turbo qpdf qt6-base)
# The patch set of a step (packaging/windows/patches/<set>-*.patch).
declare -A STEP_PATCHES=([zlib]=zlib [expat]=expat [qpdf]=qpdf [qt]=qt)
# The source packages a step needs (the other steps use none or the host's).
declare -A STEP_SOURCES=(
  [zlib]=zlib [sqlite3]=sqlite3 [proj]=proj [geos]=geos [expat]=expat [iconv]=glib2.0
  [freexl]=freexl [gdal]=gdal [jpeg]=libjpeg-turbo [qpdf]=qpdf [qt]=qt6-base
)
QT_HOST_VERSION=6.4.2
HOST_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools cmake ninja-build make gcc patch xz-utils dpkg-dev tcl sqlite3
  qt6-base-dev qt6-base-dev-tools googletest
)
MINGW_GCC_DIR=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
MINGW_SYSROOT=/usr/x86_64-w64-mingw32
GTEST_SOURCE=/usr/src/googletest

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/navrik
# Every path of a build follows from the folder it is made in.
use_partial() {
  partial=$1
  prefix=$partial/win64-deps
  deps=$prefix/deps
  qtdir=$prefix/qt
  work=$partial/work
  src=$work/src
  bld=$work/build
  stamps=$work/stamps
  logs=$work/logs
  toolchain=$prefix/toolchain.cmake
  timings=$work/timings.txt
}
use_partial "$cache_root/win64-deps.partial"

say() { printf '%s %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# Runs one step unless its stamp holds the same fingerprint: the step's own
# code, the shared helpers, the versions, its patches and the step before it.
# A fix to one step's code thus redoes that step and the ones after it only.
# Output goes to logs/<name>.log; on failure its tail is shown.
step_fingerprint() {  # previous step's fingerprint, function, patch set
  { echo "$1"; declare -f "$2" cross_cmake cmake_build apply_patches write_toolchain;
    declare -p SRC_VERSION; [ -z "$3" ] || cat "$here"/patches/"$3"-*.patch 2>/dev/null || true; } \
    | sha256sum | cut -c1-16
}
fp_prev=
step() {
  local name=$1 fn=$2 patchset=${3:-}
  local fp
  fp=$(step_fingerprint "$fp_prev" "$fn" "$patchset")
  fp_prev=$fp
  if [ -f "$stamps/$name" ] && [ "$(head -n1 "$stamps/$name")" = "$fp" ]; then
    say "skip  $name (done earlier: $(sed -n 2p "$stamps/$name"))"
    return 0
  fi
  rm -f "$stamps/$name"
  local log=$logs/$name.log start end rc=0 cpu0 cpu1
  say "build $name (log: $log)"
  start=$(date +%s)
  times >"$work/.times"; cpu0=$(children_cpu)
  # Started asynchronously so that errexit holds inside the step.
  ( set -euo pipefail; "$fn" ) >>"$log" 2>&1 &
  wait $! || rc=$?
  end=$(date +%s)
  times >"$work/.times"; cpu1=$(children_cpu)
  if [ "$rc" -ne 0 ]; then
    say "FAILED $name after $((end - start)) s (exit $rc); last lines of $log:"
    tail -n 40 "$log" | sed 's/^/    /'
    say "fix the cause and run the script again: finished steps are kept in $partial"
    exit "$rc"
  fi
  local line="wall $((end - start)) s, cpu $((cpu1 - cpu0)) s"
  printf '%s\n%s\n' "$fp" "$line" >"$stamps/$name"
  sed -i "/^$name /d" "$timings"
  printf '%-12s %s\n' "$name" "$line" >>"$timings"
  say "done  $name: $line"
}

# User plus system seconds of the finished children of this shell, from the
# output of the times builtin (run in this shell itself, not in a subshell).
children_cpu() {
  sed -n 2p "$work/.times" | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); n += a[1] * 60 + a[2] } printf "%d", n }'
}

cmake_build() {  # build dir
  cmake --build "$1" --parallel "$jobs"
  cmake --install "$1"
}

# --- host side -----------------------------------------------------------------
host_packages() {
  local missing=() p
  for p in "${HOST_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing host packages: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  local v
  v=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
  case "$v" in
    "$QT_HOST_VERSION"+*|"$QT_HOST_VERSION"-*) ;;
    *) echo "qt6-base-dev-tools is $v; Qt for Windows is built against the host tools of $QT_HOST_VERSION" >&2
       return 1 ;;
  esac
  [ -f "$MINGW_GCC_DIR/libstdc++-6.dll" ] || { echo "no MinGW posix runtime in $MINGW_GCC_DIR" >&2; return 1; }
}

# apt-get source needs a deb-src entry for the archive the binaries come from.
deb_src_entry() {
  if grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' \
       /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local out=/etc/apt/sources.list.d/navrik-deb-src.sources f
  : >"$out.tmp"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # Copy every paragraph that serves Debian binaries, as a source paragraph.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled:[[:space:]]*no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$out.tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >"$out.list.tmp"
  fi
  if [ -s "$out.tmp" ]; then
    mv "$out.tmp" "$out"
  else
    rm -f "$out.tmp"
  fi
  if [ -s "${out}.list.tmp" ]; then
    mv "$out.list.tmp" /etc/apt/sources.list.d/navrik-deb-src.list
  else
    rm -f "$out.list.tmp"
  fi
  say "added deb-src entries: $(ls /etc/apt/sources.list.d/navrik-deb-src.* 2>/dev/null | tr '\n' ' ')"
  apt-get update
}

fetch_sources() {
  local pkg ver dsc
  cd "$src"
  for pkg in "${FETCH[@]}"; do
    ver=${SRC_VERSION[$pkg]}
    # apt-get unpacks only after every download succeeded, so download and unpack separately.
    apt-get source --download-only "$pkg=$ver"
  done
  for pkg in "${FETCH[@]}"; do
    ver=${SRC_VERSION[$pkg]}
    dsc=${pkg}_${ver#*:}.dsc
    rm -rf "$src/$pkg"
    dpkg-source -x "$dsc" "$src/$pkg"
  done
}

write_toolchain() {
  cat >"$toolchain" <<'EOF'
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads) against the libraries in this folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
get_filename_component(_navrik_win64_deps "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${_navrik_win64_deps}/deps" "${_navrik_win64_deps}/qt")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
EOF
}

# Configure flags every CMake project of the prefix shares.
cross_cmake() {  # source dir, build dir, more flags...
  local s=$1 b=$2; shift 2
  # An existing build folder is configured again, not removed, so that a step
  # that failed late (Qt) resumes where it stopped.
  PKG_CONFIG_LIBDIR=/nonexistent cmake -S "$s" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@"
}

apply_patches() {  # source dir, patch name prefix
  local p
  for p in "$here"/patches/"$2"-*.patch; do
    [ -e "$p" ] || continue
    if patch -d "$1" -p1 -R --dry-run --force <"$p" >/dev/null 2>&1; then
      echo "already applied: $(basename "$p")"
    else
      echo "applying $(basename "$p")"
      patch -d "$1" -p1 --forward <"$p"
    fi
  done
}

# --- the libraries ---------------------------------------------------------------
build_zlib() {
  apply_patches "$src/zlib" zlib
  cross_cmake "$src/zlib" "$bld/zlib" -DCMAKE_INSTALL_PREFIX="$deps"
  cmake_build "$bld/zlib"
}

build_sqlite3() {
  # The Debian source is the full tree: make the amalgamation on the host (needs tclsh) ...
  local host=$bld/sqlite3-host cross=$bld/sqlite3-cross proj=$bld/sqlite3-project
  rm -rf "$host" "$proj"
  mkdir -p "$host" "$proj"
  (cd "$host" && "$src/sqlite3/configure" --disable-tcl && make sqlite3.c shell.c)
  cp "$host/sqlite3.c" "$host/sqlite3.h" "$host/shell.c" "$proj/"
  cp "$src/sqlite3/src/sqlite3ext.h" "$proj/" 2>/dev/null || cp "$host/sqlite3ext.h" "$proj/"
  # ... and compile it into a DLL with a project of our own.
  cat >"$proj/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(sqlite3 C)
add_library(sqlite3 SHARED sqlite3.c)
target_compile_definitions(sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_ENABLE_RTREE SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_ENABLE_FTS5 SQLITE_MAX_DEFAULT_PAGE_SIZE=32768)
set_target_properties(sqlite3 PROPERTIES PREFIX lib OUTPUT_NAME sqlite3)
# A distinct name: an executable called sqlite3 would write libsqlite3.dll.a
# over the DLL's import library.
add_executable(sqlite3_shell shell.c)
target_link_libraries(sqlite3_shell PRIVATE sqlite3)
install(TARGETS sqlite3 sqlite3_shell RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(FILES sqlite3.h sqlite3ext.h DESTINATION include)
EOF
  cross_cmake "$proj" "$cross" -DCMAKE_INSTALL_PREFIX="$deps"
  cmake_build "$cross"
}

build_gtest() {
  # Debian's googletest sources on this machine, as static libraries.
  cross_cmake "$GTEST_SOURCE" "$bld/googletest" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON
  cmake_build "$bld/googletest"
}

build_proj() {
  # proj.db is generated with the host's sqlite3 program.
  cross_cmake "$src/proj" "$bld/proj" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DEXE_SQLITE3=/usr/bin/sqlite3 \
    -DSQLITE3_INCLUDE_DIR="$deps/include" -DSQLITE3_LIBRARY="$deps/lib/libsqlite3.dll.a" \
    -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DBUILD_PROJSYNC=OFF -DBUILD_TESTING=OFF \
    -DBUILD_SHARED_LIBS=ON -DNLOHMANN_JSON_ORIGIN=internal -DBUILD_APPS=ON
  cmake_build "$bld/proj"
  [ -s "$deps/share/proj/proj.db" ]
}

build_geos() {
  cross_cmake "$src/geos" "$bld/geos" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_DOCUMENTATION=OFF -DBUILD_SHARED_LIBS=ON
  cmake_build "$bld/geos"
}

build_expat() {
  # The XML parser of GDAL's XLSX and ODS drivers (and of its KML reader).
  apply_patches "$src/expat" expat
  cross_cmake "$src/expat/expat" "$bld/expat" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DEXPAT_SHARED_LIBS=ON -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
  cmake_build "$bld/expat"
  [ -f "$deps/include/expat.h" ] && [ -f "$deps/lib/libexpat.dll.a" ]
}

build_iconv() {
  # FreeXL recodes the text of old Excel files with iconv, which MinGW lacks. Debian 12
  # has no win-iconv source package, but glib carries the same
  # file (glib/win_iconv.c, public domain): iconv on the Win32 code-page API, built
  # here as libiconv.dll with a header of ours. GDAL itself keeps its own Win32
  # recoding (GDAL_USE_ICONV=OFF): only FreeXL links this. Header and import library
  # go to private/iconv/, outside every search path, so that nothing else of the
  # prefix or the program finds an iconv.h and starts using it.
  local proj=$bld/iconv-project
  rm -rf "$proj"
  mkdir -p "$proj"
  cp "$src/glib2.0/glib/win_iconv.c" "$proj/"
  cat >"$proj/iconv.h" <<'EOF'
/* iconv for Windows: glib's win_iconv.c built as libiconv.dll. */
#ifndef NAVRIK_WIN_ICONV_H
#define NAVRIK_WIN_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
int iconv_close(iconv_t cd);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
#ifdef __cplusplus
}
#endif
#endif
EOF
  cat >"$proj/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(iconv C)
add_library(iconv SHARED win_iconv.c)
set_target_properties(iconv PROPERTIES PREFIX lib OUTPUT_NAME iconv)
install(TARGETS iconv RUNTIME DESTINATION bin ARCHIVE DESTINATION private/iconv/lib)
install(FILES iconv.h DESTINATION private/iconv/include)
EOF
  cross_cmake "$proj" "$bld/iconv" -DCMAKE_INSTALL_PREFIX="$deps"
  cmake_build "$bld/iconv"
  # (grep without -q reads to the end: an early exit would fail the pipe with SIGPIPE)
  x86_64-w64-mingw32-objdump -p "$deps/bin/libiconv.dll" | grep -E '\] iconv_open$' >/dev/null
}

build_freexl() {
  # Autotools, cross: the reader of the old binary Excel files behind GDAL's XLS driver.
  # On MinGW freexl.c includes <localcharset.h> but calls nothing of it (the code
  # page comes from the file), and configure asks for libcharset: an empty header
  # for this build alone, and configure told that nothing is needed.
  local b=$bld/freexl
  rm -rf "$b"
  mkdir -p "$b/include"
  echo '/* freexl.c includes this on MinGW and uses none of it. */' >"$b/include/localcharset.h"
  cd "$b"
  PKG_CONFIG_LIBDIR=/nonexistent "$src/freexl/configure" --host=x86_64-w64-mingw32 --prefix="$deps" \
    --enable-shared --disable-static ac_cv_search_locale_charset='none required' \
    CC=x86_64-w64-mingw32-gcc-posix CPPFLAGS="-I$b/include -I$deps/private/iconv/include -I$deps/include" \
    LDFLAGS="-L$deps/private/iconv/lib -L$deps/lib" CFLAGS=-O2
  make -j"$jobs"
  make install
  rm -f "$deps"/lib/libfreexl.la
  x86_64-w64-mingw32-objdump -p "$deps"/bin/libfreexl*.dll | grep 'DLL Name: libiconv.dll' >/dev/null
}

build_gdal() {
  # Only what the program reads: vector core drivers (Shapefile among them) plus
  # CSV, the spreadsheets (XLSX and ODS through Expat, XLS through FreeXL), /vsizip/,
  # and no iconv: on Windows GDAL recodes "CPnnn" encodings with the Win32 code-page API.
  cross_cmake "$src/gdal" "$bld/gdal" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_ZLIB=ON -DGDAL_USE_GEOS=ON -DGDAL_USE_ICONV=OFF \
    -DGDAL_USE_JPEG_INTERNAL=OFF -DGDAL_USE_JPEG12_INTERNAL=OFF -DGDAL_USE_PNG_INTERNAL=OFF \
    -DGDAL_USE_GIF_INTERNAL=OFF -DGDAL_USE_LERC_INTERNAL=OFF \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_ENABLE_DRIVER_CSV=ON \
    -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF -DBUILD_CSHARP_BINDINGS=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DENABLE_GNM=OFF -DBUILD_APPS=ON \
    -DGDAL_USE_EXPAT=ON \
    -DGDAL_USE_FREEXL=ON -DFREEXL_INCLUDE_DIR="$deps/include" -DFREEXL_LIBRARY="$deps/lib/libfreexl.dll.a" \
    -DOGR_ENABLE_DRIVER_XLSX=ON -DOGR_ENABLE_DRIVER_ODS=ON -DOGR_ENABLE_DRIVER_XLS=ON
  cmake_build "$bld/gdal"
  gdal_has_spreadsheets "$deps"
  # The iconv beside it is FreeXL's: GDAL must keep recoding through the code pages.
  if x86_64-w64-mingw32-objdump -p "$deps"/bin/libgdal-*.dll | grep -i 'DLL Name: libiconv' >/dev/null; then
    echo "GDAL links iconv: it would recode CP949 through it, not through the Win32 code pages" >&2
    return 1
  fi
}

build_jpeg() {
  # qpdf's DCT (JPEG) filter. Only libjpeg: no TurboJPEG API, no SIMD (it would need nasm).
  cross_cmake "$src/libjpeg-turbo" "$bld/jpeg" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
  cmake_build "$bld/jpeg"
  [ -f "$deps/include/jpeglib.h" ] && [ -f "$deps/lib/libjpeg.dll.a" ]
}

build_qpdf() {
  # The library only (no qpdf program, tests or examples), with its own crypto, so
  # that neither OpenSSL nor GnuTLS is needed; zlib and libjpeg from this prefix.
  apply_patches "$src/qpdf" qpdf
  cross_cmake "$src/qpdf" "$bld/qpdf" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF \
    -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON -DREQUIRE_CRYPTO_OPENSSL=OFF -DREQUIRE_CRYPTO_GNUTLS=OFF \
    -DBUILD_DOC=OFF -DINSTALL_MANUAL=OFF -DINSTALL_EXAMPLES=OFF -DINSTALL_PKGCONFIG=ON -DINSTALL_CMAKE_PACKAGE=ON \
    -DZLIB_H_PATH="$deps/include" -DZLIB_LIB_PATH="$deps/lib/libzlib.dll.a" \
    -DLIBJPEG_H_PATH="$deps/include" -DLIBJPEG_LIB_PATH="$deps/lib/libjpeg.dll.a"
  cmake --build "$bld/qpdf" --parallel "$jobs" --target libqpdf
  # Installed by component, as the programs are not built: the DLL, its import
  # library and the CMake package are "Unspecified", the headers "dev"; "lib" is
  # the MinGW runtime the qpdf program would need (extra-dlls/, made while building
  # that program), which deps/bin has already.
  mkdir -p "$bld/qpdf/qpdf/extra-dlls"
  local component
  for component in Unspecified lib dev; do
    cmake --install "$bld/qpdf" --component "$component"
  done
  [ -f "$deps/lib/cmake/qpdf/qpdfConfig.cmake" ]
  local dll
  dll=$(ls "$deps"/bin/qpdf[0-9]*.dll)
  x86_64-w64-mingw32-objdump -p "$dll" | grep 'DLL Name: libjpeg-62.dll' >/dev/null
  x86_64-w64-mingw32-objdump -p "$dll" | grep 'DLL Name: libzlib.dll' >/dev/null
}

build_qt() {
  apply_patches "$src/qt6-base" qt
  # Core, Gui, Widgets only, with Qt's bundled third-party code; moc/rcc/uic are the
  # host's. INPUT_opengl=no (not FEATURE_opengl=OFF) also turns dynamic GL off;
  # Direct2D and DirectWrite 3 go together (the Windows plugin's DirectWrite font
  # database is compiled with Direct2D only); the tablet code needs wintab.h, which
  # Debian's source package removes.
  cross_cmake "$src/qt6-base" "$bld/qt" -DCMAKE_INSTALL_PREFIX="$qtdir" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_accessibility=ON -DFEATURE_style_windowsvista=ON
  cmake_build "$bld/qt"
  # Qt's toolchain file names the toolchain it was configured with by absolute
  # path; point it at the one beside qt/ so the prefix can move.
  sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../../toolchain.cmake")|' \
    "$qtdir/lib/cmake/Qt6/qt.toolchain.cmake"
  grep -q 'CMAKE_CURRENT_LIST_DIR}/../../../../toolchain.cmake' "$qtdir/lib/cmake/Qt6/qt.toolchain.cmake"
  local p
  for p in platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll styles/qwindowsvistastyle.dll; do
    [ -f "$qtdir/plugins/$p" ] || { echo "missing Qt plugin $p" >&2; return 1; }
  done
}

# Nothing in the CMake package files may name the folder the prefix was built in;
# and no iconv.h where the program would find it (FreeXL's iconv is not for it).
check_relocatable() {  # folders and files to search
  if grep -rlF "$partial" "$@"; then
    echo "the files above name the build folder: the prefix would not be relocatable" >&2
    return 1
  fi
  if [ -e "$deps/include/iconv.h" ]; then
    echo "$deps/include/iconv.h: the program would find FreeXL's iconv" >&2
    return 1
  fi
}

finish() {
  # The MinGW runtime every DLL and program of the prefix imports.
  cp "$MINGW_GCC_DIR/libstdc++-6.dll" "$MINGW_GCC_DIR/libgcc_s_seh-1.dll" \
     "$MINGW_SYSROOT/lib/libwinpthread-1.dll" "$deps/bin/"
  find "$deps/bin" "$qtdir/bin" "$qtdir/plugins" -type f \( -name '*.dll' -o -name '*.exe' \) \
    -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  # Qt's files for building further Qt modules name the folder Qt was installed to;
  # the program never builds a Qt module, and the prefix must move.
  rm -rf "$qtdir/lib/cmake/Qt6BuildInternals"
  rm -f "$deps"/lib/*.la
  check_relocatable "$deps/lib/cmake" "$qtdir/lib/cmake" "$toolchain"
  {
    echo "NAVRIK win64 dependency prefix, recipe $recipe, built $(date -u +%FT%TZ) on $(uname -n)"
    echo "Debian source packages:"
    local pkg
    for pkg in "${SRC_ORDER[@]}"; do echo "  $pkg ${SRC_VERSION[$pkg]}"; done
    echo "  googletest $(dpkg-query -W -f='${Version}' googletest) (from $GTEST_SOURCE)"
    echo "Compiler: $(x86_64-w64-mingw32-g++-posix --version | head -n1)"
    echo "Qt host tools: qt6-base-dev-tools $(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
    echo "Step times (jobs=$jobs):"
    sed 's/^/  /' "$timings"
  } >"$prefix/BUILD-INFO.txt"
}

# --- what a prefix holds, judged by its files (for --on-top-of) -------------------
gdal_has_spreadsheets() {  # deps dir
  local exports d
  exports=$(x86_64-w64-mingw32-objdump -p "$1"/bin/libgdal-*.dll 2>/dev/null |
            sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  for d in XLSX ODS XLS; do
    grep -qx "RegisterOGR$d" <<<"$exports" || { echo "GDAL in $1 has no $d driver" >&2; return 1; }
  done
}
prefix_has() {  # deps dir, step
  local d=$1
  case $2 in
    expat) [ -f "$d/include/expat.h" ] && [ -f "$d/lib/libexpat.dll.a" ] ;;
    iconv) [ -f "$d/bin/libiconv.dll" ] && [ -f "$d/private/iconv/lib/libiconv.dll.a" ] ;;
    freexl) [ -f "$d/include/freexl.h" ] && [ -f "$d/lib/libfreexl.dll.a" ] ;;
    gdal) gdal_has_spreadsheets "$d" 2>/dev/null ;;
    jpeg) [ -f "$d/include/jpeglib.h" ] && [ -f "$d/lib/libjpeg.dll.a" ] ;;
    qpdf) [ -f "$d/lib/cmake/qpdf/qpdfConfig.cmake" ] ;;
    *) return 1 ;;
  esac
}
# The steps an older prefix may lack, in build order.
ONTOP_STEPS=(expat iconv freexl gdal jpeg qpdf)

copy_base() {
  rm -rf "$prefix"
  mkdir -p "$prefix"
  cp -a "$base/." "$prefix/"
}

finish_ontop() {
  find "$deps/bin" -type f \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  rm -f "$deps"/lib/*.la
  check_relocatable "$deps/lib/cmake"
  local below=
  [ -f "$prefix/BUILD-INFO.txt" ] && below=$(cat "$prefix/BUILD-INFO.txt")
  {
    echo "NAVRIK win64 dependency prefix: $base completed by build-deps.sh --on-top-of, key $recipe,"
    echo "built $(date -u +%FT%TZ) on $(uname -n)"
    echo "Added (Debian source packages):"
    local pkg
    for pkg in "${FETCH[@]}"; do echo "  $pkg ${SRC_VERSION[$pkg]}"; done
    echo "Compiler: $(x86_64-w64-mingw32-g++-posix --version | head -n1)"
    echo "Step times (jobs=$jobs):"
    sed 's/^/  /' "$timings"
    if [ -n "$below" ]; then echo "The prefix below:"; sed 's/^/  /' <<<"$below"; fi
  } >"$prefix/BUILD-INFO.txt"
}

# --- run ---------------------------------------------------------------------------
if [ -n "$on_top_of" ]; then
  if [ ! -f "$on_top_of/toolchain.cmake" ] || [ ! -d "$on_top_of/deps/bin" ]; then
    echo "build-deps.sh: $on_top_of is not a prefix (no toolchain.cmake, deps/bin)" >&2
    exit 2
  fi
  base=$(cd "$on_top_of" && pwd)
  STEPS=("base copy_base" "sources fetch_sources")
  FETCH=()
  for s in "${ONTOP_STEPS[@]}"; do
    prefix_has "$base/deps" "$s" && continue
    STEPS+=("$s build_$s ${STEP_PATCHES[$s]:-}")
    FETCH+=("${STEP_SOURCES[$s]}")
  done
  STEPS+=("finish finish_ontop")
  if [ ${#FETCH[@]} -eq 0 ]; then
    # A prefix that holds everything (a refreshed archive) is used as it is.
    if [ "$print_prefix" = 1 ]; then echo "$base"; else say "$base lacks nothing: used as it is"; fi
    exit 0
  fi
  use_partial "$cache_root/win64-deps-ontop.partial"
  # The base by its files (names, sizes, times) and its own recipe, if it tells one.
  base_key=$(cd "$base" && find . -type f -printf '%P %s %Ts\n' | LC_ALL=C sort | sha256sum | cut -c1-16)
  lock_name=.build-deps-ontop.lock
  final_stem=win64-deps-ontop
else
  FETCH=("${SRC_ORDER[@]}")
  # name, function, patch set (packaging/windows/patches/<set>-*.patch)
  STEPS=(
    "sources fetch_sources"
    "zlib build_zlib zlib"
    "sqlite3 build_sqlite3"
    "googletest build_gtest"
    "proj build_proj"
    "geos build_geos"
    "expat build_expat expat"
    "iconv build_iconv"
    "freexl build_freexl"
    "gdal build_gdal"
    "jpeg build_jpeg"
    "qpdf build_qpdf qpdf"
    "qt build_qt qt"
    "finish finish"
  )
  base_key=
  lock_name=.build-deps.lock
  final_stem=win64-deps
fi
# The recipe: the chain of the steps' fingerprints, what the steps take from the
# host, and (on top of a prefix) that prefix.
recipe_fp=
for s in "${STEPS[@]}"; do
  read -r s_name s_fn s_patches <<<"$s"
  recipe_fp=$(step_fingerprint "$recipe_fp" "$s_fn" "${s_patches:-}")
done
recipe=$( { echo "$recipe_fp"; declare -p QT_HOST_VERSION MINGW_GCC_DIR MINGW_SYSROOT GTEST_SOURCE;
            [ -z "$base_key" ] || echo "$base_key"; } | sha256sum | cut -c1-12)
final=$cache_root/$final_stem-$recipe

if [ "$print_prefix" = 1 ]; then
  [ -f "$final/toolchain.cmake" ] || exit 1
  echo "$final"
  exit 0
fi
if [ -f "$final/toolchain.cmake" ]; then
  say "prefix for this recipe is already built: $final"
  exit 0
fi

mkdir -p "$cache_root"
# One build at a time: the in-progress folder is shared by every recipe.
exec 9>"$cache_root/$lock_name"
flock -n 9 || { echo "build-deps.sh: another build is running (lock $cache_root/$lock_name)" >&2; exit 1; }
# On top of a prefix, a half-done folder on another base is of no use (the stamps
# take care of changed steps).
if [ -n "$base_key" ] && [ -d "$partial" ] && [ "$(cat "$work/base" 2>/dev/null)" != "$base_key" ]; then
  rm -rf "$partial"
fi
mkdir -p "$deps" "$qtdir" "$src" "$bld" "$stamps" "$logs"
touch "$timings"
echo "$recipe" >"$work/recipe"
[ -z "$base_key" ] || echo "$base_key" >"$work/base"

total_start=$(date +%s)
say "Windows dependency prefix, recipe $recipe, $jobs jobs, in $partial${base:+ (on top of $base)}"
say "host packages"; host_packages
say "deb-src entry"; deb_src_entry
[ -n "$base_key" ] || write_toolchain
for s in "${STEPS[@]}"; do
  read -r s_name s_fn s_patches <<<"$s"
  step "$s_name" "$s_fn" "${s_patches:-}"
done

mv "$prefix" "$final"
if [ "$keep_work" = 1 ]; then
  mv "$work" "$final.work"
  say "sources and build trees kept in $final.work"
fi
rm -rf "$partial"
say "prefix ready in $((($(date +%s) - total_start) / 60)) min (this run): $final"
say "use: cmake -DCMAKE_TOOLCHAIN_FILE=$final/qt/lib/cmake/Qt6/qt.toolchain.cmake ..."
exit 0
}
