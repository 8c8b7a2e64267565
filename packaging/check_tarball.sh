#!/usr/bin/env bash
# Checks that a NAVRIK tarball runs as a packaged distribution from a fresh
# folder: unpacks it, starts bin/navrik under Xvfb with GDAL_DATA and PROJ_LIB
# pointing somewhere else, and reads the environment the running program set
# for itself (with gdb, from its `environ`; /proc/<pid>/environ only shows the
# environment it was started with). Both must name the tarball's own copies.
#
# Usage: packaging/check_tarball.sh navrik-<version>-linux-<arch>.tar.gz
# Needs: Xvfb, xdotool, gdb.
set -euo pipefail

tarball=$(realpath "${1:?usage: check_tarball.sh TARBALL}")
for tool in Xvfb xdotool gdb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

tar -C "$work" -xzf "$tarball"
dist=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -x "$dist/bin/navrik" ] || { echo "FAIL: no bin/navrik in $tarball"; exit 1; }

# Xvfb picks a free display and writes its number to fd 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  display=$(tr -dc 0-9 <"$work/display")
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }

# Started from another folder, with inherited values that must be replaced.
(cd "$work" && exec env DISPLAY=":$display" GDAL_DATA=/nonexistent/gdal PROJ_LIB=/nonexistent/proj \
  "$dist/bin/navrik") >"$work/navrik.log" 2>&1 &
app_pid=$!

# The environment is final before the window exists; wait for the window.
for _ in $(seq 100); do
  DISPLAY=":$display" xdotool search --pid "$app_pid" --onlyvisible --name . >/dev/null 2>&1 && break
  kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: navrik ended early"; cat "$work/navrik.log"; exit 1; }
  sleep 0.1
done

cat >"$work/env.gdb" <<'EOF'
set $e = *(char***)&environ
set $i = 0
while $e[$i] != 0
  printf "ENV %s\n", $e[$i]
  set $i = $i + 1
end
EOF
gdb -p "$app_pid" -batch -x "$work/env.gdb" 2>/dev/null | sed -n 's/^ENV //p' >"$work/env.txt"

status=0
check() { # variable, expected folder
  local value
  value=$(sed -n "s/^$1=//p" "$work/env.txt")
  echo "$1=$value"
  if [ -z "$value" ] || [ "$(realpath -m "$value")" != "$(realpath "$2")" ]; then
    echo "FAIL: $1 should be $2"
    status=1
  fi
}
check GDAL_DATA "$dist/share/navrik/gdal"
check PROJ_LIB "$dist/share/navrik/proj"
[ -f "$dist/share/navrik/proj/proj.db" ] || { echo "FAIL: proj.db missing"; status=1; }
[ $status -eq 0 ] && echo "OK: $(basename "$tarball") uses its own GDAL and PROJ data"
exit $status
