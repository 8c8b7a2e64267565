#!/usr/bin/env bash
# The whole road in a real window, driven as a person would: under Xvfb (a real
# X server, the xcb platform, not offscreen) it starts navrik, types a generated
# map's path into the path entry, waits until the found list fills, searches a
# lot number with Enter, selects the row, presses "추가 ▶▶" and "GPX 저장",
# accepts the box with Enter, and then checks the GPX files on disk. Then it
# writes a second map's path into the path entry through the accessibility
# interface (AT-SPI on a private session bus, as a screen reader, voice input or
# desktop automation does), waits for that map's load, saves again and checks
# that the files land in the second map's folder. Then it types the path of a
# district .zip, loads it and saves beside it; and last it picks a wrong input
# system with the keys, loads a map made in another one and accepts the
# "좌표계 확인" warning. Then it loads a district map with PNUs, puts a work order's
# list on the X clipboard, pastes it into "선택된 지번" with Ctrl+V, adds what the
# list names without doubt and saves it; and saves that parcel for Google Earth,
# as a PDF sheet and as a CSV corner table from the list's context menu; then it
# pastes a work order's sheet with its columns (a running number, the place, the
# lot number, the category) and checks what it adds. Then it starts the program again from its desktop entry with a map as its argument, as
# "Open with" in a file manager does; and last it opens that map in the map window,
# picks a parcel with Ctrl+click and a block with Shift+drag, and saves them.
#
# Widgets are found on screen, not by fixed coordinates: the white areas of the
# empty window give the two entries and the two lists, the blue homepage link
# marks the "GPX 저장" button to its left, and the "추가 ▶▶" button is the first
# button between the lists.
#
# Usage: real_window_test.sh NAVRIK_BIN [OUT_DIR]
#   OUT_DIR gets the screenshots and the program's output
#   (default: <folder of NAVRIK_BIN>/../Testing/e2e).
# Needs: Xvfb, xdotool, ImageMagick (import, convert), ogr2ogr, gdaltransform,
# xmllint, xclip, pdfinfo and pdftotext, qpdf, python3, and for the accessibility step dbus-daemon, at-spi2-core and Debian's
# python3 with the Atspi typelib. Every process it starts is ended on exit, also
# on failure.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
xsd=${NAVRIK_GPX_XSD:-$repo/../shared/gpx/gpx-1.1.xsd}

[ $# -ge 1 ] || { echo "usage: $0 NAVRIK_BIN [OUT_DIR]" >&2; exit 2; }
bin=$(realpath "$1")
out=${2:-$(dirname "$bin")/../Testing/e2e}
mkdir -p "$out"
out=$(realpath "$out")

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

[ -x "$bin" ] || fail "no program at $bin"
[ -f "$xsd" ] || fail "no GPX schema at $xsd"
for tool in Xvfb xdotool import convert ogr2ogr gdaltransform gdalinfo gdal_translate qpdf python3 xmllint xclip pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

work=$(mktemp -d)
xvfb_pid=""
a11y_bus_pid=""
app_pid=""
clip_pid=""
display=""

stop() { # pid: TERM, then KILL if it does not go
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ $rc -ne 0 ] && [ -n "$display" ] && [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    DISPLAY=":$display" import -window root "$out/failure.png" 2>/dev/null || true
    echo "screen at failure: $out/failure.png" >&2
  fi
  [ -n "$clip_pid" ] && stop "$clip_pid"
  [ -n "$app_pid" ] && stop "$app_pid"
  [ -n "$a11y_bus_pid" ] && stop_accessibility_bus
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
  if [ $rc -ne 0 ] && [ -d "$work/map data" ]; then
    cp -r "$work/map data" "$out/map-at-failure" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# === Accessibility (AT-SPI): a private session bus, the a11y bus, and a client ===
# The session bus runs in a process group of its own; the a11y bus launcher and
# the registry that it activates stay in that group, so ending the group ends them
# all. XDG_RUNTIME_DIR keeps the a11y bus socket inside this run's folder, apart
# from any other run on the machine.
a11y_python=/usr/bin/python3  # Debian's, which has the Atspi typelib
atspi_client="$here/atspi_client.py"

check_accessibility_tools() {
  command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
  command -v setsid >/dev/null || fail "setsid is not installed"
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
  "$a11y_python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    fail "$a11y_python cannot load the Atspi typelib (python3-gi, gir1.2-atspi-2.0)"
}

start_accessibility_bus() {
  step "starting a session bus for the accessibility interface"
  check_accessibility_tools
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  setsid dbus-daemon --session --nofork --print-address=3 --print-pid=4 \
    3>"$work/bus-address" 4>"$work/bus-pid" >"$work/bus.log" 2>&1 &
  local address=""
  for _ in $(seq 100); do
    address=$(head -n 1 "$work/bus-address" 2>/dev/null || true)
    a11y_bus_pid=$(tr -dc 0-9 <"$work/bus-pid" 2>/dev/null || true)
    [ -n "$address" ] && [ -n "$a11y_bus_pid" ] && break
    sleep 0.05
  done
  [ -n "$address" ] && [ -n "$a11y_bus_pid" ] || { cat "$work/bus.log" >&2; fail "the session bus did not start"; }
  export DBUS_SESSION_BUS_ADDRESS="$address"
}

# True while a process of the group lives; a zombie does not count.
group_alive() {
  local stat line state group
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    read -r state _ group _ <<<"${line##*) }"  # the fields after the command name
    [ "$group" = "$1" ] && [ "$state" != Z ] && return 0
  done
  return 1
}
stop_accessibility_bus() {
  local group=$a11y_bus_pid
  a11y_bus_pid=""
  group_alive "$group" || return 0
  kill -TERM -- "-$group" 2>/dev/null || true
  for _ in $(seq 50); do group_alive "$group" || return 0; sleep 0.1; done
  kill -KILL -- "-$group" 2>/dev/null || true
}

atspi() { "$a11y_python" -W ignore "$atspi_client" "$app_pid" "$@"; }

# --- 5. A second map, opened by writing its path through the accessibility interface ---
accessible_path_step() {
  step "generating a second map"
  local second="$work/second map"
  mkdir -p "$second"
  cat >"$work/second.csv" <<'CSV'
WKT,JIBUN
"POLYGON ((201000 551000,201000 551050,201030 551050,201030 551000,201000 551000))",123-4
"POLYGON ((201030 551000,201030 551050,201060 551050,201060 551000,201030 551000))",9
CSV
  ogr2ogr -f "ESRI Shapefile" "$second/parcels.shp" "$work/second.csv" -a_srs EPSG:5186 -nlt POLYGON \
    -oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8 >/dev/null
  # The first map's files are checked; a save of the second must not land there.
  rm -f "$mapdir"/*.gpx

  step "writing the second map's path through the accessibility interface"
  local written
  written=$(atspi set-text "지적도(SHP)" "$second/parcels.shp") ||
    fail "could not write the path entry through AT-SPI (it holds \"$written\")"
  echo "the path entry now holds: $written"
  local status
  status=$(atspi wait-label "로드 완료: 2건" 15) || { no_box; fail "the second map did not load"; }
  echo "status: $status"
  no_box
  shot "$out/05-second-map.png"

  # The search text 123-4 stays, so the found list shows the second map's one match
  # in the row used before; the load emptied the selected list.
  step "adding 123-4 of the second map and saving"
  click $((list_right / 3)) $(((f_top + f_bottom) / 2))
  click "$mid_x" "$add_y"
  await_added >/dev/null
  click "$save_x" "$link_y"
  local box
  box=$(await_box "저장 완료" "GPX 저장")
  accept_box "$box"

  step "checking the second map's GPX files"
  [ -z "$(cd "$mapdir" && ls -- *.gpx 2>/dev/null)" ] || fail "the save wrote into the first map's folder"
  local written_files
  written_files=$(cd "$second" && ls -- *.gpx 2>/dev/null | tr '\n' ' ')
  [ "$written_files" = "123-4L.gpx 123-4P.gpx " ] || fail "files in the second map's folder: $written_files"
  xmllint --noout --nonet --schema "$xsd" "$second/123-4L.gpx" "$second/123-4P.gpx" ||
    fail "the second map's GPX files do not match the GPX 1.1 schema"
  printf '%s\n' "201000 551000" "201000 551050" "201030 551050" "201030 551000" | wgs84 >"$work/second-corners.txt"
  points "$second/123-4P.gpx" wpt >"$work/second-wpt.txt"
  same_points "$work/second-wpt.txt" "$work/second-corners.txt" ||
    fail "the waypoints are not the corners of the second map's 123-4"
}

rm -f "$out"/*.png "$out/navrik.log"
rm -rf "$out/map-at-failure"

# --- The map: four parcels in EPSG:5186 near 127°E 37.55°N, UTF-8 attributes ---
step "generating the shapefile set"
mapdir="$work/map data"
mkdir -p "$mapdir"
cat >"$work/parcels.csv" <<'EOF'
WKT,JIBUN,AREA
"POLYGON ((200000 550000,200020 550000,200040 550000,200040 550030,200000 550030,200000 550000))",123-4,1200
"POLYGON ((200040 550000,200080 550000,200080 550030,200040 550030,200040 550000))",123-5,1200
"POLYGON ((200000 550030,200040 550030,200040 550060,200000 550060,200000 550030))",77,1200
"POLYGON ((200040 550030,200080 550030,200080 550060,200040 550060,200040 550030))",산 12-1,1200
EOF
shp="$mapdir/parcels.shp"
ogr2ogr -f "ESRI Shapefile" "$shp" "$work/parcels.csv" -a_srs EPSG:5186 -nlt POLYGON \
  -oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8 >/dev/null
for ext in shp shx dbf prj; do [ -f "$mapdir/parcels.$ext" ] || fail "ogr2ogr wrote no .$ext"; done

# --- X server and program ---
step "starting Xvfb"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  display=$(tr -dc 0-9 <"$work/display")
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb ended"; }
  sleep 0.1
done
[ -n "$display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$display"

start_accessibility_bus

step "starting $bin on $DISPLAY"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8 LC_ALL=C.UTF-8 "$bin") \
  >"$out/navrik.log" 2>&1 &
app_pid=$!

app_alive() { kill -0 "$app_pid" 2>/dev/null || { cat "$out/navrik.log" >&2; fail "navrik ended"; }; }
# Visible top-level windows of the program.
app_windows() { xdotool search --pid "$app_pid" --onlyvisible --name . 2>/dev/null || true; }

win=""
for _ in $(seq 300); do
  app_alive
  for w in $(app_windows); do
    case "$(xdotool getwindowname "$w")" in NAVRIK*) win=$w ;; esac
  done
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no main window appeared"
sleep 0.5  # let the first paint finish
echo "main window: $(xdotool getwindowname "$win")"

# Boxes are the program's other visible windows.
boxes() { app_windows | grep -vx "$win" || true; }
no_box() {
  local b
  b=$(boxes | head -n 1)
  [ -z "$b" ] || fail "unexpected box \"$(xdotool getwindowname "$b")\""
}
# Waits for the program's next box and checks its title; prints the box's window.
await_box() { # title what-came-before
  local box="" title
  for _ in $(seq 150); do
    app_alive
    box=$(boxes | head -n 1)
    [ -n "$box" ] && break
    sleep 0.2
  done
  [ -n "$box" ] || fail "no box after $2"
  title=$(xdotool getwindowname "$box")
  echo "box: $title" >&2
  [ "$title" = "$1" ] || fail "after $2 the box is \"$title\""
  echo "$box"
}
# The same for a window whose title contains a text (a file dialog).
await_box_named() { # part-of-title what-came-before
  local box="" title=""
  for _ in $(seq 150); do
    app_alive
    for box in $(boxes); do
      title=$(xdotool getwindowname "$box")
      case "$title" in *"$1"*) echo "box: $title" >&2; echo "$box"; return 0 ;; esac
    done
    sleep 0.2
  done
  fail "no window \"…$1\" after $2"
}
# Waits until the selected list shows rows after 추가; prints their "top bottom".
await_added() {
  local added=""
  for _ in $(seq 50); do
    no_box
    shot "$work/now.png"
    added=$(ink_rows "$work/now.png" $((rlist_left + 2)) "$rlist_top" $((win_w - rlist_left - 12)) $((rlist_bottom - rlist_top)))
    [ -n "$added" ] && break
    sleep 0.2
  done
  [ -n "$added" ] || fail "the selected list stayed empty after 추가"
  echo "$added"
}
# Accepts a box with Enter, as a user does, and waits until it is gone.
accept_box() { # window
  xdotool windowfocus "$1" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 50); do
    [ -z "$(boxes)" ] && break
    sleep 0.2
  done
  [ -z "$(boxes)" ] || fail "the box did not close on Enter"
}

# --- Reading the screen ---
shot() { import -window "$win" "$1"; }
# Runs of pure white in the window column x: "top bottom" per run.
white_runs() {
  convert "$1" -crop "1x100000+$2+0" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && /#FFFFFF/ { print $2 }' |
    awk 'NR == 1 { s = $1; p = $1; next } $1 != p + 1 { print s, p; s = $1 } { p = $1 } END { if (NR) print s, p }'
}
# Vertical extent "top bottom" of dark (text) pixels in a box of the window, or nothing.
ink_rows() { # file x y w h
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v oy="$3" 'NR > 1 && $3 + $4 + $5 < 300 {
        y = $2 + oy; if (min == "" || y < min) min = y; if (y > max) max = y }
      END { if (min != "") print min, max }'
}
# The colour "r g b" of one pixel of the window.
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR == 2 { print $3, $4, $5 }'
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }

# --- Where the widgets are, read from the empty window ---
step "locating the widgets"
read -r win_w win_h < <(xdotool getwindowgeometry --shell "$win" | awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }') ||
  fail "no window geometry"
shot "$work/empty.png"
cp "$work/empty.png" "$out/00-start.png"
# Top to bottom: the path entry, the search entry, then the tall list; white
# runs too low for an entry (a check box, say) are left out.
tall_runs() { white_runs "$1" "$2" | awk '$2 - $1 >= 13'; }
mapfile -t left_runs < <(tall_runs "$work/empty.png" $((win_w / 4)))
mapfile -t right_runs < <(tall_runs "$work/empty.png" $((win_w * 3 / 4)))
[ ${#left_runs[@]} -ge 3 ] && [ ${#right_runs[@]} -ge 3 ] ||
  fail "expected two entries and a list in the window (runs: ${left_runs[*]} | ${right_runs[*]})"
read -r path_top path_bottom <<<"${left_runs[0]}"
read -r search_top search_bottom <<<"${left_runs[1]}"
read -r list_top list_bottom <<<"${left_runs[2]}"
read -r rlist_top rlist_bottom <<<"${right_runs[2]}"
[ $((list_bottom - list_top)) -gt 100 ] && [ $((rlist_bottom - rlist_top)) -gt 100 ] || fail "lists not found"
path_y=$(((path_top + path_bottom) / 2))
search_y=$(((search_top + search_bottom) / 2))
# The lists' inner side edges: walk along a row from the quarter points towards the middle.
row_y=$((list_top + 40))
list_right=$(convert "$work/empty.png" -crop "$((win_w / 2))x1+0+$row_y" +repage -depth 8 txt:- |
  awk -F'[,:]' -v from=$((win_w / 4)) 'NR > 1 && $1 >= from && !/#FFFFFF/ && x == "" { x = $1 } END { print x }')
rlist_left=$(convert "$work/empty.png" -crop "$((win_w / 2))x1+$((win_w / 2))+$row_y" +repage -depth 8 txt:- |
  awk -F'[,:]' -v to=$((win_w / 4)) -v ox=$((win_w / 2)) 'NR > 1 && $1 <= to && !/#FFFFFF/ { x = $1 } END { print x + ox }')
mid_x=$(((list_right + rlist_left) / 2))
# "추가 ▶▶": the first thing in the button column below the top of the lists.
bg=$(pixel "$work/empty.png" "$mid_x" $((list_top - 4)))
add_top=""
for y in $(seq "$list_top" $((list_top + 60))); do
  [ "$(pixel "$work/empty.png" "$mid_x" "$y")" != "$bg" ] && { add_top=$y; break; }
done
[ -n "$add_top" ] || fail "no button between the lists"
add_y=$((add_top + 10))
# "GPX 저장": the button left of the blue homepage link in the bottom band.
read -r link_left link_y < <(convert "$work/empty.png" -crop "${win_w}x$((win_h - list_bottom))+0+$list_bottom" +repage -depth 8 txt:- |
  awk -F'[,:() ]+' -v oy="$list_bottom" 'NR > 1 && $5 - $3 > 80 && $5 > 150 {
      n++; sy += $2; if (min == "" || $1 < min) min = $1 }
    END { if (n) printf "%d %d\n", min, sy / n + oy }') || true
[ -n "${link_left:-}" ] || fail "no homepage link in the bottom band"
link_bg=$(pixel "$work/empty.png" $((link_left - 3)) "$link_y")
save_right=""
for x in $(seq $((link_left - 3)) -1 $((link_left - 80))); do
  [ "$(pixel "$work/empty.png" "$x" "$link_y")" != "$link_bg" ] && { save_right=$x; break; }
done
[ -n "$save_right" ] || fail "no button left of the homepage link"
save_x=$((save_right - 25))
echo "path entry y=$path_y, search entry y=$search_y, found list y=$list_top..$list_bottom x..$list_right," \
  "selected list x=$rlist_left.., 추가 ($mid_x,$add_y), GPX 저장 ($save_x,$link_y)"
[ -z "$(ink_rows "$work/empty.png" $((8)) "$list_top" $((list_right - 10)) $((list_bottom - list_top)))" ] ||
  fail "the found list is not empty at start"

# --- 1. Open the map by typing its path ---
step "typing the map path"
click $((win_w / 2)) "$path_y"
xdotool type --delay 10 "$shp"
loaded=""
for _ in $(seq 150); do
  app_alive
  no_box
  shot "$work/now.png"
  loaded=$(ink_rows "$work/now.png" 8 "$list_top" $((list_right - 10)) $((list_bottom - list_top)))
  [ -n "$loaded" ] && break
  sleep 0.2
done
[ -n "$loaded" ] || fail "the found list did not fill after typing the path"
sleep 0.3
shot "$out/01-loaded.png"
read -r all_top all_bottom <<<"$loaded"
echo "found list filled (rows at y=$all_top..$all_bottom)"

# --- 2. Search a lot number with Enter ---
step "searching 123-4"
click $((win_w / 2)) "$search_y"
xdotool type --delay 10 "123-4"
xdotool key Return
found=""
for _ in $(seq 50); do
  app_alive
  no_box
  shot "$work/now.png"
  found=$(ink_rows "$work/now.png" 8 "$list_top" $((list_right - 10)) $((list_bottom - list_top)))
  if [ -n "$found" ]; then
    read -r f_top f_bottom <<<"$found"
    # One row left: far less tall than the four rows of the whole map.
    [ $((f_bottom - f_top)) -lt $(((all_bottom - all_top) / 2)) ] && break
  fi
  found=""
  sleep 0.2
done
[ -n "$found" ] || fail "the search did not narrow the found list to one row"
shot "$out/02-found.png"

# --- 3. Select the row and add it ---
step "selecting the row and pressing 추가"
click $((list_right / 3)) $(((f_top + f_bottom) / 2))
click "$mid_x" "$add_y"
added=$(await_added)
read -r a_top a_bottom <<<"$added"
[ $((a_bottom - a_top)) -lt $(((all_bottom - all_top) / 2)) ] || fail "more than one row was added"

# --- 4. Save and accept the box ---
step "pressing GPX 저장"
click "$save_x" "$link_y"
box=$(await_box "저장 완료" "GPX 저장")
sleep 0.3
import -window root "$out/03-saved-box.png"
accept_box "$box"
sleep 0.3
app_alive
shot "$out/04-after-save.png"

# --- The files on disk ---
step "checking the GPX files"
outline="$mapdir/123-4L.gpx"
vertices="$mapdir/123-4P.gpx"
[ -f "$outline" ] || fail "123-4L.gpx was not written"
[ -f "$vertices" ] || fail "123-4P.gpx was not written"
others=$(cd "$mapdir" && ls -- *.gpx | grep -v -x -e '123-4L.gpx' -e '123-4P.gpx' || true)
[ -z "$others" ] || fail "unexpected files written: $others"
xmllint --noout --nonet --schema "$xsd" "$outline" "$vertices" || fail "GPX files do not match the GPX 1.1 schema"

xp() { xmllint --xpath "$2" "$1" 2>/dev/null; }
[ "$(xp "$outline" 'string(/*/@creator)')" = "NAVRIK 지적도 GPX 추출기" ] || fail "wrong creator in 123-4L.gpx"
[ "$(xp "$outline" 'count(//*[local-name()="trk"])')" = 1 ] || fail "123-4L.gpx should hold one track"
[ "$(xp "$outline" 'string(//*[local-name()="trk"]/*[local-name()="name"])')" = "123-4" ] || fail "track not named 123-4"
[ "$(xp "$outline" 'count(//*[local-name()="wpt"])')" = 0 ] || fail "123-4L.gpx holds waypoints"
# The ring as stored: five corners and points plus the closing repeat.
[ "$(xp "$outline" 'count(//*[local-name()="trkpt"])')" = 6 ] || fail "123-4L.gpx should hold 6 track points"
[ "$(xp "$vertices" 'count(//*[local-name()="trk"])')" = 0 ] || fail "123-4P.gpx holds tracks"
names=$(xp "$vertices" '//*[local-name()="wpt"]/*[local-name()="name"]/text()' | tr '\n' ' ')
[ "$names" = "123-4-1 123-4-2 123-4-3 123-4-4 " ] || fail "waypoint names: $names"

# Coordinates: "lon lat" lines of the file's points, and of the map's points moved by GDAL.
points() { # file element
  xmllint --xpath "//*[local-name()=\"$2\"]" "$1" |
    awk '{ lat = lon = ""
           if (match($0, /lat="[^"]*"/)) lat = substr($0, RSTART + 5, RLENGTH - 6)
           if (match($0, /lon="[^"]*"/)) lon = substr($0, RSTART + 5, RLENGTH - 6)
           if (lat != "") print lon, lat }'
}
wgs84() { gdaltransform -s_srs EPSG:5186 -t_srs OGC:CRS84 -output_xy; }
# Every point of the first list lies within 1e-7° of one of the second, and every point of the second is hit.
same_points() { # file-a file-b
  awk 'NR == FNR { x[NR] = $1; y[NR] = $2; n = NR; next }
       { ok = 0
         for (i = 1; i <= n; i++) {
           dx = $1 - x[i]; dy = $2 - y[i]
           if (dx < 1e-7 && dx > -1e-7 && dy < 1e-7 && dy > -1e-7) { ok = 1; hit[i] = 1 }
         }
         if (!ok) { print "no match for " $0; bad = 1 } }
       END { for (i = 1; i <= n; i++) if (!hit[i]) { print "not covered: " x[i], y[i]; bad = 1 }
             exit bad }' "$2" "$1"
}
printf '%s\n' "200000 550000" "200000 550030" "200040 550030" "200040 550000" | wgs84 >"$work/corners.txt"
printf '%s\n' "200020 550000" | wgs84 >"$work/midpoint.txt"
cat "$work/corners.txt" "$work/midpoint.txt" >"$work/ring.txt"
points "$vertices" wpt >"$work/wpt.txt"
points "$outline" trkpt >"$work/trkpt.txt"
same_points "$work/wpt.txt" "$work/corners.txt" || fail "waypoints are not the four corners in WGS 84"
same_points "$work/trkpt.txt" "$work/ring.txt" || fail "track points are not the ring's points in WGS 84"
# The straight-on midpoint is a track point but no waypoint (corners only, 12°).
! same_points "$work/wpt.txt" "$work/ring.txt" >/dev/null || fail "the midpoint became a waypoint"
read -r first_lon first_lat <"$work/trkpt.txt"
read -r ring_lon ring_lat < <(head -n 1 "$work/corners.txt")
awk -v a="$first_lon" -v b="$first_lat" -v c="$ring_lon" -v d="$ring_lat" \
  'BEGIN { exit !((a - c) ^ 2 + (b - d) ^ 2 < 1e-14) }' || fail "the track does not start at the ring's first point"

cp "$outline" "$vertices" "$out/"

# --- 6. The district ZIP as the portal hands it out, typed into the path entry ---
# Another map, zipped (deflated) with its set in a folder: 123-40 and 123-41 join
# 123-4, so the search text still in its entry lists three rows once it has loaded.
# The GPX files of the first row must then land beside the archive.
zip_road() {
  step "typing the path of a district ZIP"
  command -v zip >/dev/null || fail "zip is not installed"
  local src="$work/zip source" zipdir="$work/zip data"
  mkdir -p "$src/LSMD_CONT" "$zipdir"
  sed -e 's/,123-5,/,123-40,/' -e 's/,77,/,123-41,/' "$work/parcels.csv" >"$src/parcels.csv"
  ogr2ogr -f "ESRI Shapefile" "$src/LSMD_CONT/LSMD_CONT_LDREG_41135.shp" "$src/parcels.csv" -a_srs EPSG:5186 \
    -nlt POLYGON -oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8 >/dev/null
  local archive="$zipdir/LSMD_CONT_LDREG_41135_202606.zip"
  (cd "$src" && zip -q -r "$archive" LSMD_CONT) || fail "zip failed"

  click $((win_w / 2)) "$path_y"
  xdotool key ctrl+a
  xdotool type --delay 10 "$archive"
  local rows=""
  for _ in $(seq 150); do
    app_alive
    no_box
    shot "$work/now.png"
    rows=$(ink_rows "$work/now.png" 8 "$list_top" $((list_right - 10)) $((list_bottom - list_top)))
    if [ -n "$rows" ]; then
      local r_top r_bottom
      read -r r_top r_bottom <<<"$rows"
      # Three rows: well over the height of the one row found before.
      [ $((r_bottom - r_top)) -gt $(((f_bottom - f_top) * 2)) ] && break
    fi
    rows=""
    sleep 0.2
  done
  [ -n "$rows" ] || fail "the found list did not show the ZIP's three matches"
  shot "$out/06-zip-loaded.png"
  # The load emptied the selected list; add the first row (123-4) and save.
  click $((list_right / 3)) $(((f_top + f_bottom) / 2))
  click "$mid_x" "$add_y"
  click "$save_x" "$link_y"
  local box
  box=$(await_box "저장 완료" "GPX 저장 from the ZIP")
  accept_box "$box"
  local written
  written=$(cd "$zipdir" && ls -- *.gpx 2>/dev/null | tr '\n' ' ')
  [ "$written" = "123-4L.gpx 123-4P.gpx " ] || fail "GPX files beside the ZIP: ${written:-none}"
  xmllint --noout --nonet --schema "$xsd" "$zipdir/123-4L.gpx" "$zipdir/123-4P.gpx" ||
    fail "GPX files from the ZIP do not match the GPX 1.1 schema"
  echo "ZIP loaded, GPX files written beside it"
}

# --- 7. A map read in the wrong input system: the "좌표계 확인" warning ---
# A Seoul map in EPSG:5179 without a .prj, loaded with 5186 picked in "입력좌표계"
# (by keys: Tab from the path entry to the drop-down, F4, two rows down, Enter). The
# load goes through, the warning follows; Enter accepts it and the parcels stay.
wrong_system_step() {
  step "picking 5186 and typing the path of a map made in 5179"
  local seoul="$work/seoul map"
  mkdir -p "$seoul"
  cat >"$work/seoul.csv" <<'CSV'
WKT,JIBUN
"POLYGON ((953800 1952000,953800 1952030,953830 1952030,953830 1952000,953800 1952000))",1-1
"POLYGON ((953830 1952000,953830 1952030,953860 1952030,953860 1952000,953830 1952000))",1-2
CSV
  ogr2ogr -f "ESRI Shapefile" "$seoul/parcels.shp" "$work/seoul.csv" -nlt POLYGON \
    -oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8 >/dev/null
  rm -f "$seoul/parcels.prj"

  click $((win_w / 2)) "$path_y"
  xdotool key Tab Tab Tab F4
  sleep 0.3
  xdotool key Down Down Return
  # The pick reloads the archive still in the entry, now as 5186, where it belongs.
  atspi wait-label "로드 완료: 4건 | CRS: EPSG:5186" 15 >/dev/null || { no_box; fail "the pick of 5186 did not reload"; }
  no_box
  click $((win_w / 2)) "$path_y"
  xdotool key ctrl+a
  xdotool type --delay 10 "$seoul/parcels.shp"
  local box
  box=$(await_box "좌표계 확인" "loading a 5179 map as 5186")
  shot "$out/07-wrong-system.png"
  DISPLAY=":$display" import -window root "$out/07-wrong-system-box.png" 2>/dev/null || true
  accept_box "$box"
  atspi wait-label "로드 완료: 2건 | CRS: EPSG:5186" 5 >/dev/null || fail "the load did not keep its result under the warning"
  echo "wrong input system warned about, load kept"
}
# --- 8. A work order's list pasted into "선택된 지번" ---
# Four parcels with PNUs of the shipped legal-dong table: 12-3대 in 가평읍 읍내리 and
# in 청평면 청평리, 45전, 산7임, lying in 가평군 as their PNUs say (so no warning). The
# list names the first by its place, has a bare 12-3 (two parcels: nothing is checked)
# and a lot number the map lacks.
lot_list_step() {
  step "loading a district map with PNUs"
  local district="$work/district map"
  mkdir -p "$district"
  cat >"$work/district.csv" <<'CSV'
WKT,PNU,JIBUN
"POLYGON ((237000 581000,237000 581030,237040 581030,237040 581000,237000 581000))",4182025021100120003,12-3대
"POLYGON ((237040 581000,237040 581030,237080 581030,237080 581000,237040 581000))",4182032521100120003,12-3대
"POLYGON ((237000 581030,237000 581060,237040 581060,237040 581030,237000 581030))",4182025021100450000,45전
"POLYGON ((237040 581030,237040 581060,237080 581060,237080 581030,237040 581030))",4182025022200070000,산7임
CSV
  ogr2ogr -f "ESRI Shapefile" "$district/parcels.shp" "$work/district.csv" -a_srs EPSG:5186 -nlt POLYGON \
    -oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8 >/dev/null
  click $((win_w / 2)) "$path_y"
  xdotool key ctrl+a
  xdotool type --delay 10 "$district/parcels.shp"
  atspi wait-label "로드 완료: 4건" 15 >/dev/null || { no_box; fail "the district map did not load"; }
  no_box

  step "pasting a list into the selected list with Ctrl+V"
  printf '가평읍 읍내리 12-3\n12-3\n999-9\n' >"$work/list.txt"
  # xclip serves the clipboard while it runs; it is ended once the list is pasted.
  xclip -selection clipboard -quiet -i "$work/list.txt" >"$work/xclip.log" 2>&1 &
  clip_pid=$!
  sleep 0.5
  click $((rlist_left + 40)) $((rlist_bottom - 20))
  xdotool key ctrl+v
  local dialog
  dialog=$(await_box "지번 목록으로 추가" "Ctrl+V in the selected list")
  sleep 0.5
  import -window "$dialog" "$out/08-lot-list.png"
  stop "$clip_pid"
  clip_pid=""
  # Enter takes "추가", the dialog's default button.
  accept_box "$dialog"
  local status
  status=$(atspi wait-label "지번 목록:" 10) || fail "no status after 추가"
  [ "$status" = "지번 목록: 1건 추가, 확인 필요 1줄, 없음 1줄" ] || fail "status after 추가: $status"
  local rows
  rows=$(atspi list-items "선택된 지번" | tr '\n' ' ')
  [ "$rows" = "12-3대 " ] || fail "the selected list holds: ${rows:-nothing}"
  shot "$out/09-lot-list-added.png"

  step "saving the parcel the list named"
  click "$save_x" "$link_y"
  local box
  box=$(await_box "저장 완료" "GPX 저장 after the list")
  accept_box "$box"
  local written
  written=$(cd "$district" && ls -- *.gpx 2>/dev/null | tr '\n' ' ')
  [ "$written" = "12-3대L.gpx 12-3대P.gpx " ] || fail "GPX files of the list: ${written:-none}"
  xmllint --noout --nonet --schema "$xsd" "$district/12-3대L.gpx" "$district/12-3대P.gpx" ||
    fail "the list's GPX files do not match the GPX 1.1 schema"
  # The one in 가평읍 읍내리, not its namesake in 청평면 청평리.
  printf '%s\n' "237000 581000" "237000 581030" "237040 581030" "237040 581000" | wgs84 >"$work/list-corners.txt"
  points "$district/12-3대P.gpx" wpt >"$work/list-wpt.txt"
  same_points "$work/list-wpt.txt" "$work/list-corners.txt" ||
    fail "the saved parcel is not 12-3대 of 가평읍 읍내리"
  echo "list pasted, the parcel of its place added and saved"
}
# --- 9. The other formats from the context menu of "선택된 지번" ---
# The list still holds 12-3대 of the district map. For each of the three saves: a
# right click on its row, Up to "다른 형식으로 저장" (the menu's last item), Right into
# it, Down to the save, Enter; the file dialog offers 12-3대.{kmz,pdf,csv} in the
# map's folder and Enter takes it; then the "저장 완료" box. The files must agree
# with the GPX file of the same parcel.
other_formats_step() {
  local district="$work/district map"
  local saves=("kmz 0" "pdf 1" "csv 2")
  local entry suffix downs
  for entry in "${saves[@]}"; do
    read -r suffix downs <<<"$entry"
    step "saving 12-3대 as .$suffix from the context menu"
    click $((rlist_left + 40)) $((rlist_top + 8))
    xdotool mousemove --window "$win" $((rlist_left + 40)) $((rlist_top + 8)) click 3
    sleep 0.5
    xdotool key Up Right
    sleep 0.3
    local i
    for i in $(seq "$downs"); do xdotool key Down; done
    [ "$suffix" = pdf ] && DISPLAY=":$display" import -window root "$out/10-save-as-menu.png" 2>/dev/null || true
    xdotool key Return
    local dialog
    dialog=$(await_box_named "로 저장" "the menu item for .$suffix")
    sleep 0.5
    [ "$suffix" = kmz ] && import -window "$dialog" "$out/11-save-dialog.png"
    xdotool windowfocus "$dialog" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 50); do boxes | grep -qx "$dialog" || break; sleep 0.1; done
    local box
    box=$(await_box "저장 완료" "the file dialog for .$suffix")
    accept_box "$box"
    [ -f "$district/12-3대.$suffix" ] || fail "12-3대.$suffix was not written into the map's folder"
  done
  cp "$district/12-3대."{kmz,pdf,csv} "$out/"

  step "checking the other formats against the GPX file"
  points "$district/12-3대P.gpx" wpt >"$work/gpx-corners.txt"
  # Google Earth: the corners of the parcel's folder, as GDAL's KML driver reads doc.kml.
  ogr2ogr -f CSV -lco GEOMETRY=AS_XY /vsistdout/ "/vsizip/$district/12-3대.kmz/doc.kml" "12-3대" |
    awk -F, 'NR > 1 && $1 != "" { print $1, $2 }' >"$work/kmz-corners.txt"
  [ "$(wc -l <"$work/kmz-corners.txt")" = 4 ] || fail "the KMZ holds $(wc -l <"$work/kmz-corners.txt") corners of 12-3대"
  same_points "$work/kmz-corners.txt" "$work/gpx-corners.txt" || fail "the KMZ's corners are not the GPX waypoints"
  # The sheet: one A4 page with every corner's name and the map's own coordinates.
  local pages
  pages=$(pdfinfo "$district/12-3대.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" = 1 ] || fail "the sheet has $pages pages"
  pdfinfo "$district/12-3대.pdf" | grep -q 'A4' || fail "the sheet is not A4"
  pdftotext -layout "$district/12-3대.pdf" "$work/sheet.txt"
  for k in 1 2 3 4; do grep -q "12-3대-$k" "$work/sheet.txt" || fail "the sheet lacks 12-3대-$k"; done
  for xy in "581000.00 *237000.00" "581030.00 *237000.00" "581030.00 *237040.00" "581000.00 *237040.00"; do
    grep -Eq "$xy" "$work/sheet.txt" || fail "the sheet lacks the corner $xy"
  done
  # The sheet as offline map apps read it: a geospatial PDF of its map frame in the
  # map's own EPSG:5186, whose neatline holds the parcel; every corner, taken from the
  # map's coordinates through the page's georeferencing, lands on its drawn mark (the
  # waypoint colour within 0.3 mm of it on a page GDAL renders at ten pixels a mm).
  qpdf --check "$district/12-3대.pdf" >"$work/qpdf-check.txt" 2>&1 || fail "qpdf finds faults in the sheet: $(cat "$work/qpdf-check.txt")"
  gdalinfo -json -oo DPI=254 "PDF:1:$district/12-3대.pdf" >"$work/sheet-geo.json" || fail "GDAL cannot read the sheet's page"
  gdal_translate -q -of PNG -oo DPI=254 "PDF:1:$district/12-3대.pdf" "$work/sheet-page.png" || fail "GDAL cannot render the sheet's page"
  local mark_pixels
  mark_pixels=$(python3 - "$work/sheet-geo.json" <<'PY'
import json, re, sys
info = json.load(open(sys.argv[1]))
wkt = info.get("coordinateSystem", {}).get("wkt", "")
if not re.search(r'ID\["EPSG",5186\]\]\s*$', wkt):
    sys.exit("the page's system is not EPSG:5186")
ring = [tuple(map(float, p.split())) for p in
        re.findall(r"[-\d.]+ [-\d.]+", info["metadata"][""]["NEATLINE"])]
xs, ys = [p[0] for p in ring], [p[1] for p in ring]
corners = [(237000, 581000), (237000, 581030), (237040, 581030), (237040, 581000)]
if not all(min(xs) < x < max(xs) and min(ys) < y < max(ys) for x, y in corners):
    sys.exit("the neatline does not hold the parcel")
a, b, c, d, e, f = info["geoTransform"]
det = b * f - c * e
for x, y in corners:
    print(round((f * (x - a) - c * (y - d)) / det), round((-e * (x - a) + b * (y - d)) / det))
PY
) || fail "the sheet is no geospatial PDF of its map: $mark_pixels"
  local px py found
  while read -r px py; do
    found=$(convert "$work/sheet-page.png" -crop 7x7+$((px - 3))+$((py - 3)) +repage -depth 8 txt:- |
      grep -Eo 'srgba?\([0-9]+,[0-9]+,[0-9]+' | tr -d 'srgba(' |
      awk -F, '$1 > 150 && $2 < 90 && $3 > 50 && $3 < 140 { n++ } END { print n + 0 }')
    [ "$found" -gt 0 ] || fail "the corner at pixel $px,$py of the georeferenced page is not on its mark"
  done <<<"$mark_pixels"
  # The table: UTF-8 with a BOM, CRLF, a row per corner at the GPX waypoints.
  local csv="$district/12-3대.csv"
  [ "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the CSV has no byte-order mark"
  [ "$(grep -c $'\r$' "$csv")" = 5 ] || fail "the CSV has not 5 CRLF lines"
  tr -d '\r' <"$csv" | awk -F, 'NR > 1 { print $4, $3 }' >"$work/csv-corners.txt"
  same_points "$work/csv-corners.txt" "$work/gpx-corners.txt" || fail "the CSV's corners are not the GPX waypoints"
  tr -d '\r' <"$csv" | awk -F, 'NR > 1 { print $6, $5 }' | sort >"$work/csv-plane.txt"
  printf '%s\n' "237000.000 581000.000" "237000.000 581030.000" "237040.000 581000.000" "237040.000 581030.000" |
    sort | cmp -s - "$work/csv-plane.txt" || fail "the CSV's X and Y are not the map's corners: $(cat "$work/csv-plane.txt")"
  echo "KMZ, PDF and CSV saved from the context menu agree with the GPX file"
}

# --- 11. Opened from the desktop: "Open with" on a map in a file manager ---
# The program is started again the way a file manager does it, from its desktop entry
# (gio launch, Exec=navrik %f) with a map whose folder and file are named in Hangul;
# the map loads without a keystroke, its path written into "지적도(SHP)". All along an
# assistive tool has read the window (wait-label walks every list): Qt printed nothing
# about rows that a refill had removed.
desktop_open_step() {
  step "starting the program from its desktop entry with a map as its argument"
  local folder="$work/지적도 자료" ext
  mkdir -p "$folder"
  for ext in shp shx dbf prj cpg; do
    [ -f "$mapdir/parcels.$ext" ] && cp "$mapdir/parcels.$ext" "$folder/연속지적도.$ext"
  done
  stop "$app_pid"
  app_pid=""
  (cd "$work" && exec env PATH="$(dirname "$bin"):$PATH" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 gio launch "$repo/resources/navrik.desktop" "$folder/연속지적도.shp") \
    >"$out/navrik-desktop.log" 2>&1 || fail "gio could not launch the desktop entry"
  local w=""
  for _ in $(seq 300); do
    for w in $(xdotool search --onlyvisible --name '^NAVRIK' 2>/dev/null); do break; done
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window came up from the desktop entry"
  app_pid=$(xdotool getwindowpid "$w")
  local status path
  status=$(atspi wait-label "로드 완료: 4건" 15) || fail "the map named on the command line did not load"
  path=$(atspi get-text "지적도(SHP)")
  [ "$path" = "$folder/연속지적도.shp" ] || fail "the path entry holds \"$path\""
  echo "opened from the desktop entry: $path ($status)"
  win=$w
  shot "$out/14-opened-from-desktop.png"
  if grep -h "QAccessible" "$out/navrik.log" "$out/navrik-desktop.log"; then
    fail "Qt's accessibility complained while a tool read the window"
  fi
}
# --- 10. A work order's sheet pasted with its columns ---
# As Excel copies a range (tabs, CRLF): a running number, the place, the lot number
# and the category in columns of their own under a header. 12-3 of 청평면 청평리 (its
# namesake in 가평읍 읍내리 stands in the selected list already), 산7 of 가평읍 대곡리,
# and 45 written 대 where the map has 45전.
lot_sheet_step() {
  step "pasting a sheet with a running number, a place and a category column"
  printf '순번\t소재지\t지번\t지목\r\n1\t청평면 청평리\t12-3\t대\r\n2\t가평읍 대곡리\t산7\t임\r\n3\t가평읍 읍내리\t45\t대\r\n' \
    >"$work/sheet.txt"
  xclip -selection clipboard -quiet -i "$work/sheet.txt" >"$work/xclip.log" 2>&1 &
  clip_pid=$!
  sleep 0.5
  click $((rlist_left + 40)) $((rlist_bottom - 20))
  xdotool key ctrl+v
  local dialog columns
  dialog=$(await_box "지번 목록으로 추가" "Ctrl+V of a sheet in the selected list")
  columns=$(atspi wait-label "열: " 10) || fail "no line of the columns in the dialog"
  [ "$columns" = "열: 소재지 = 2열, 지번 = 3열, 지목 = 4열" ] || fail "the columns read: $columns"
  sleep 0.5
  import -window "$dialog" "$out/12-lot-sheet.png"
  stop "$clip_pid"
  clip_pid=""
  accept_box "$dialog"
  local status rows
  status=$(atspi wait-label "지번 목록: 2건" 10) || fail "no status after 추가 of the sheet"
  [ "$status" = "지번 목록: 2건 추가, 확인 필요 0줄, 없음 1줄" ] || fail "status after 추가 of the sheet: $status"
  rows=$(atspi list-items "선택된 지번" | tr '\n' ' ')
  [ "$rows" = "12-3대 12-3대 산7임 " ] || fail "the selected list holds after the sheet: ${rows:-nothing}"
  shot "$out/13-lot-sheet-added.png"
  echo "sheet pasted, each row's parcel of its place added"
}
# --- 12. Picking on the map ---
# In the window started from the desktop (the four parcels, nothing selected yet):
# "지도에서 선택" from the found list's menu opens the map window, Ctrl+Home shows the
# whole map, a Ctrl+click takes 77 and a Shift+drag from 123-5 to 산 12-1 takes the
# eastern block; "선택된 지번" shows the three, and "GPX 저장" writes their files.
# The canvas is the white area at the top of the map window; the whole map (80 m by
# 60 m) is fitted into it 12 pixels from its nearer edges, so each parcel's middle is
# found from the canvas's size.
map_pick_step() {
  step "opening the map from the found list's menu"
  local folder="$work/지적도 자료"
  xdotool mousemove --window "$win" $((list_right / 2)) $((list_bottom - 12)) click 3
  sleep 0.5
  xdotool key Return
  local mapwin="" w
  for _ in $(seq 100); do
    for w in $(app_windows); do
      case "$(xdotool getwindowname "$w")" in "지도 - 연속지적도.shp") mapwin=$w ;; esac
    done
    [ -n "$mapwin" ] && break
    sleep 0.1
  done
  [ -n "$mapwin" ] || fail "no window \"지도 - 연속지적도.shp\" after 지도에서 선택 ($(app_windows | while read -r w; do xdotool getwindowname "$w"; done | tr '\n' ','))"
  xdotool windowfocus --sync "$mapwin" 2>/dev/null || true
  sleep 0.5
  xdotool key ctrl+Home
  sleep 0.5
  import -window "$mapwin" "$work/map.png"
  local map_w top bottom left right
  map_w=$(xdotool getwindowgeometry --shell "$mapwin" | awk -F= '/^WIDTH/ { print $2 }')
  read -r top bottom < <(white_runs "$work/map.png" 10 | awk '$2 - $1 >= 100 { print; exit }') ||
    fail "no canvas in the map window"
  read -r left right < <(convert "$work/map.png" -crop "${map_w}x1+0+$((top + 3))" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && /#FFFFFF/ { if (l == "") l = $1; r = $1 } END { print l, r }')
  [ -n "$left" ] && [ $((right - left)) -gt 200 ] || fail "the canvas has no width"
  # Widget pixels of a point of the map in EPSG:5186 (east north).
  at() {
    awk -v e="$1" -v n="$2" -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" 'BEGIN {
      w = r - l + 1; h = b - t + 1; m = 80 / (w - 24); if (60 / (h - 24) > m) m = 60 / (h - 24)
      printf "%d %d\n", l + w / 2 + (e - 200040) / m, t + h / 2 - (n - 550030) / m }'
  }
  local x77 y77 xa ya xb yb rows
  read -r x77 y77 < <(at 200020 550045)
  read -r xa ya < <(at 200060 550010)
  read -r xb yb < <(at 200065 550050)
  echo "canvas x=$left..$right y=$top..$bottom; 77 at ($x77,$y77), band ($xa,$ya)-($xb,$yb)"

  step "Ctrl+click on 77"
  xdotool mousemove --window "$mapwin" "$x77" "$y77" keydown ctrl click 1 keyup ctrl
  atspi wait-label "선택된 지번에 1건 추가" 10 >/dev/null || fail "no status after the Ctrl+click on 77"
  rows=$(atspi list-items "선택된 지번" | tr '\n' ' ')
  [ "$rows" = "77 " ] || fail "the selected list holds after the Ctrl+click: ${rows:-nothing}"

  step "Shift+drag over the eastern block"
  xdotool mousemove --window "$mapwin" "$xa" "$ya" keydown shift mousedown 1
  xdotool mousemove --window "$mapwin" $(((xa + xb) / 2)) $(((ya + yb) / 2))
  sleep 0.2
  xdotool mousemove --window "$mapwin" "$xb" "$yb"
  sleep 0.2
  import -window "$mapwin" "$out/15-map-band.png"
  xdotool mouseup 1 keyup shift
  atspi wait-label "선택된 지번에 2건 추가" 10 >/dev/null || fail "no status after the Shift+drag"
  rows=$(atspi list-items "선택된 지번" | tr '\n' ' ')
  [ "$rows" = "77 123-5 산 12-1 " ] || fail "the selected list holds after the Shift+drag: ${rows:-nothing}"
  xdotool mousemove --window "$mapwin" "$x77" "$y77"
  sleep 0.5
  import -window "$mapwin" "$out/16-map-picked.png"

  # Out of the way of the main window's buttons (there is no window manager to move it).
  xdotool windowunmap --sync "$mapwin"
  step "saving the picked parcels"
  rm -f "$folder"/*.gpx
  click "$save_x" "$link_y"
  local box
  box=$(await_box "저장 완료" "GPX 저장 of the picked parcels")
  accept_box "$box"
  local written_files
  written_files=$(cd "$folder" && ls -- *.gpx 2>/dev/null | LC_ALL=C sort | tr '\n' ',')
  [ "$written_files" = "123-5L.gpx,123-5P.gpx,77L.gpx,77P.gpx,산 12-1L.gpx,산 12-1P.gpx," ] ||
    fail "files written for the picked parcels: $written_files"
  xmllint --noout --nonet --schema "$xsd" "$folder"/*.gpx ||
    fail "the picked parcels' GPX files do not match the GPX 1.1 schema"
  printf '%s\n' "200000 550030" "200040 550030" "200040 550060" "200000 550060" | wgs84 >"$work/77-corners.txt"
  points "$folder/77P.gpx" wpt >"$work/77-wpt.txt"
  same_points "$work/77-wpt.txt" "$work/77-corners.txt" || fail "77P.gpx does not hold 77's corners"
  printf '%s\n' "200040 550030" "200080 550030" "200080 550060" "200040 550060" | wgs84 >"$work/s12-corners.txt"
  points "$folder/산 12-1P.gpx" wpt >"$work/s12-wpt.txt"
  same_points "$work/s12-wpt.txt" "$work/s12-corners.txt" || fail "산 12-1P.gpx does not hold its corners"
  echo "picked on the map and saved: $written_files"
}
# --- 11. A work order saved as an Excel workbook, opened through the file dialog ---
# Two sheets written by GDAL's XLSX driver: "작업지시" names 45 of 가평읍 읍내리, "추가"
# another lot. Ctrl+O in the selected list, the path typed into the file dialog, Enter;
# the dialog shows the first sheet and its "시트" drop-down; Enter takes "추가".
lot_workbook_step() {
  step "opening an .xlsx work order through the file dialog"
  printf '소재지,지번\n가평읍 읍내리,45\n' >"$work/order.csv"
  printf '소재지,지번\n가평읍 대곡리,999-9\n' >"$work/more.csv"
  rm -f "$work/work order.xlsx"
  ogr2ogr -f XLSX "$work/work order.xlsx" "$work/order.csv" -nln 작업지시 >/dev/null
  ogr2ogr -update "$work/work order.xlsx" "$work/more.csv" -nln 추가 >/dev/null
  click $((rlist_left + 40)) $((rlist_bottom - 20))
  xdotool key ctrl+o
  local files
  files=$(await_box_named "지번 목록 파일 열기" "Ctrl+O in the selected list")
  sleep 0.5
  xdotool windowfocus "$files" 2>/dev/null || true
  xdotool type --delay 10 "$work/work order.xlsx"
  xdotool key Return
  local dialog columns
  dialog=$(await_box_named "지번 목록으로 추가" "the .xlsx chosen in the file dialog")
  columns=$(atspi wait-label "열: " 10) || fail "no line of the columns for the workbook"
  [ "$columns" = "열: 소재지 = 1열, 지번 = 2열" ] || fail "the workbook's columns read: $columns"
  sleep 0.5
  import -window "$dialog" "$out/15-lot-workbook.png"
  DISPLAY=":$display" import -window root "$out/15-lot-workbook-screen.png" 2>/dev/null || true
  accept_box "$dialog"
  local status rows
  status=$(atspi wait-label "지번 목록: 1건" 10) || fail "no status after 추가 of the workbook"
  [ "$status" = "지번 목록: 1건 추가, 확인 필요 0줄, 없음 0줄" ] || fail "status after 추가 of the workbook: $status"
  rows=$(atspi list-items "선택된 지번" | tr '\n' ' ')
  [ "$rows" = "12-3대 12-3대 산7임 45전 " ] || fail "the selected list holds after the workbook: ${rows:-nothing}"
  echo "workbook opened through the file dialog, its row's parcel added"
}
accessible_path_step
zip_road
wrong_system_step
lot_list_step
other_formats_step
lot_sheet_step
lot_workbook_step
desktop_open_step
map_pick_step

echo "screenshots and files in $out"
echo "PASS: real-window road from map to GPX"
