# Sourced by build.sh and test.sh: navrik_win64_prefix prints the Windows dependency
# prefix (the folder holding toolchain.cmake, deps/ and qt/), unpacking the prebuilt
# archive into the cache the first time and completing it there with what it lacks
# (build-deps.sh --on-top-of: the spreadsheet drivers of GDAL, qpdf; cached, so only
# the first run builds); navrik_win64_prefix_at_hand tells, without unpacking or
# building anything, whether one can be had.

navrik_win64_cache=${XDG_CACHE_HOME:-$HOME/.cache}/navrik

_navrik_is_prefix() { [ -f "$1/qt/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -d "$1/deps/bin" ]; }

# The prebuilt archive: NAVRIK_WIN64_ARCHIVE, else the newest beside the repository.
_navrik_archive() {
  local repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ -n "${NAVRIK_WIN64_ARCHIVE:-}" ]; then
    echo "$NAVRIK_WIN64_ARCHIVE"
    return
  fi
  ls -1t "$repo"/../shared/windows/win64-deps-*.tar.xz 2>/dev/null | head -n 1
}

# A prefix already on this machine, or nothing.
_navrik_existing_prefix() {
  local here candidate archive
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if [ -n "${NAVRIK_WIN64_PREFIX:-}" ]; then
    _navrik_is_prefix "$NAVRIK_WIN64_PREFIX" && { echo "$NAVRIK_WIN64_PREFIX"; return 0; }
    echo "NAVRIK_WIN64_PREFIX=$NAVRIK_WIN64_PREFIX is not a prefix (no qt/lib/cmake/Qt6/qt.toolchain.cmake)" >&2
    return 1
  fi
  # The one build-deps.sh made for its current recipe.
  if [ -f "$here/build-deps.sh" ] && candidate=$(bash "$here/build-deps.sh" --print-prefix 2>/dev/null) \
     && _navrik_is_prefix "$candidate"; then
    echo "$candidate"
    return 0
  fi
  archive=$(_navrik_archive)
  if [ -n "$archive" ]; then
    candidate=$navrik_win64_cache/$(basename "$archive" .tar.xz)/win64-deps
    _navrik_is_prefix "$candidate" && _navrik_completed "$candidate" && return 0
  fi
  return 1
}

# The unpacked archive as build-deps.sh completed it (or itself when it lacks nothing).
_navrik_completed() {
  local here done
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  done=$(bash "$here/build-deps.sh" --on-top-of "$1" --print-prefix 2>/dev/null) && _navrik_is_prefix "$done" \
    && echo "$done"
}

navrik_win64_prefix_at_hand() {
  _navrik_existing_prefix >/dev/null 2>&1 || [ -n "$(_navrik_archive)" ]
}

navrik_win64_prefix() {
  local archive unpacked
  _navrik_existing_prefix && return 0
  [ -n "${NAVRIK_WIN64_PREFIX:-}" ] && return 1
  archive=$(_navrik_archive)
  if [ -z "$archive" ] || [ ! -f "$archive" ]; then
    echo "no Windows dependency prefix: set NAVRIK_WIN64_PREFIX, run packaging/windows/build-deps.sh," >&2
    echo "or put the prebuilt win64-deps-*.tar.xz in ../shared/windows/ (or NAVRIK_WIN64_ARCHIVE)" >&2
    return 1
  fi
  unpacked=$navrik_win64_cache/$(basename "$archive" .tar.xz)
  if ! _navrik_is_prefix "$unpacked/win64-deps"; then
    echo "unpacking $archive into $unpacked" >&2
    mkdir -p "$navrik_win64_cache"
    rm -rf "$unpacked.partial"
    mkdir -p "$unpacked.partial"
    tar xJf "$archive" -C "$unpacked.partial"
    rm -rf "$unpacked"
    mv "$unpacked.partial" "$unpacked"
    _navrik_is_prefix "$unpacked/win64-deps" || { echo "$archive holds no win64-deps/ prefix" >&2; return 1; }
  fi
  # What the archive lacks, built on top of a copy of it (its log on stderr).
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  bash "$here/build-deps.sh" --on-top-of "$unpacked/win64-deps" >&2 || return 1
  _navrik_completed "$unpacked/win64-deps"
}
