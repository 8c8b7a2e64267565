#!/usr/bin/env bash
# The installed Windows program in a real window under Wine, driven as a person would:
# the installer (build-win64/navrik-<version>-win64-setup.exe) runs with /S in a fresh
# Wine prefix without a Z: drive; navrik.exe starts under Xvfb with GDAL_DATA and
# PROJ_LIB unset; a CP949 map in a folder whose path holds Hangul and spaces is pasted
# into "지적도(SHP)" (through the X clipboard: xdotool cannot type Hangul into Wine);
# lot numbers are searched, added and saved, once file by file and once with
# "한 파일로 저장(외*.gpx)" (by the portable copy, unpacked into a Hangul-named folder);
# from the merged selection the parcel sheet is saved as a PDF through the context menu
# and read with poppler; then, on a Korean Windows, the installed program is started
# through its "연결 프로그램" entry with the map's path as its argument and saves without
# the path being typed; the window is shown once more at 150 % for a screenshot.
# The GPX files must be the files the Linux build writes for the same map and choices
# (build/bin/navrik_export_gpx): byte for byte, but for a coordinate that the two C math
# libraries round to neighbouring doubles (at most 1e-12 degrees; each such file is named).
#
#   packaging/windows/real_window.sh OUT_DIR     (screenshots, logs, both sets of files)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-win64
out=${1:?usage: real_window.sh OUT_DIR}
mkdir -p "$out"
reference_tool=$root/build/bin/navrik_export_gpx
fail() { echo "real-window: FAIL: $*" >&2; [ -n "${win:-}" ] && import -window root "$out/failure.png" 2>/dev/null; exit 1; }
say() { echo "real-window: $*"; }

[ -x "$reference_tool" ] || fail "no $reference_tool (the Linux build: bash scripts/test.sh)"
version=$(cat "$build/navrik-version.txt")
installer=$build/navrik-$version-win64-setup.exe
portable=$build/navrik-$version-win64

work=$(mktemp -d /tmp/navrik-window.XXXXXX)
xvfb_pid=
xclip_pids=()
cleanup() {
  local rc=$?
  WINEPREFIX=$work/wine wineserver -k >/dev/null 2>&1 || true
  for p in "${xclip_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$work/wine
# What a surveyor's PC has: neither GDAL nor PROJ, nothing pointing at their data.
unset GDAL_DATA PROJ_LIB PROJ_DATA QT_QPA_PLATFORM QT_SCALE_FACTOR WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR WINEQT_SCALE_FACTOR

# --- the X server --------------------------------------------------------------------
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

# --- a fresh prefix without Z:, and the program installed into it --------------------
wineboot -i >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
drive=$WINEPREFIX/drive_c
if [ -f "$installer" ]; then
  cp "$installer" "$drive/setup.exe"
  (cd "$drive" && wine 'C:\setup.exe' /S) >"$out/setup.log" 2>&1 || fail "the installer failed (log: $out/setup.log)"
  wineserver -w
  exe=$(find "$drive" -iname navrik.exe -ipath '*program files*' | head -n 1)
  [ -n "$exe" ] || fail "the installer put no navrik.exe under Program Files"
  say "installed with /S: ${exe#"$drive"}"
else
  say "no installer (packaging/windows/installer.nsi missing): the portable folder stands in"
  mkdir -p "$drive/Program Files/NAVRIK"
  cp -r "$portable/." "$drive/Program Files/NAVRIK/"
  exe="$drive/Program Files/NAVRIK/navrik.exe"
fi
program_dir=$(dirname "$exe")
win_exe='C:'$(echo "${exe#"$drive"}" | tr '/' '\\')
installed_dir=$program_dir
[ -e "$program_dir/share/proj/proj.db" ] || fail "no share/proj/proj.db beside the installed program"

# --- the map: CP949, EPSG:5186, in a folder whose path holds Hangul and spaces -------
make_map() { # folder
  mkdir -p "$1"
  cat >"$work/parcels.csv" <<'CSV'
WKT,JIBUN,JIMOK
"POLYGON ((200000 550000,200000 550040,200030 550040,200060 550020,200030 550000,200000 550000))",123-4,대
"POLYGON ((200100 550000,200100 550050,200150 550050,200150 550000,200100 550000))",산 7-1,임
"POLYGON ((200200 550000,200200 550035,200226 550047,200240 550000,200200 550000))",뷁 8-2,답
"POLYGON ((200300 550000,200300 550030,200330 550030,200330 550000,200300 550000))",똠 55,전
CSV
  ogr2ogr -f "ESRI Shapefile" -a_srs EPSG:5186 -lco ENCODING=CP949 -oo GEOM_POSSIBLE_NAMES=WKT \
    -oo KEEP_GEOM_COLUMNS=NO "$1/연속지적도 경기.shp" "$work/parcels.csv"
}
# Hangul, spaces and a character outside every code page (the prefix's language for
# non-Unicode programs is English: Wine's default under the C locale).
map_rel='지적도 자료 🗺/경기 2024'
make_map "$drive/$map_rel"
make_map "$work/reference/plain"
make_map "$work/reference/merged"
[ "$(cat "$drive/$map_rel/연속지적도 경기.cpg")" = CP949 ] || fail "the map is not marked CP949"
win_map='C:\'$(echo "$map_rel" | tr '/' '\\')'\연속지적도 경기.shp'

# The reference: the Linux build's load, search and save of the same map and choices.
"$reference_tool" "$work/reference/plain/연속지적도 경기.shp" 123-4 7-1 >"$out/reference-plain.txt"
"$reference_tool" "$work/reference/merged/연속지적도 경기.shp" --merge 8-2 123-4 >"$out/reference-merged.txt"

# --- the window ------------------------------------------------------------------------
key() { xdotool key --delay 80 "$@"; sleep 0.4; }
type_ascii() { xdotool type --delay 80 "$1"; sleep 0.4; }
shot() { import -window root "$out/$1.png"; }
clipboard() { # text: owned by xclip until the next call
  printf '%s' "$1" | xclip -selection clipboard -i &
  xclip_pids+=($!)
  sleep 0.5
}
wait_files() { # folder count
  for _ in $(seq 120); do
    [ "$(find "$1" -maxdepth 1 -name '*.gpx' | wc -l)" -ge "$2" ] && return 0
    sleep 0.5
  done
  return 1
}
start_program() { # log [what wine runs instead of the program alone]
  local log=$1
  shift
  [ $# -gt 0 ] || set -- "$win_exe"
  (cd "$program_dir" && wine "$@" >"$out/$log" 2>&1) &
  app_pid=$!
  win=
  for _ in $(seq 120); do
    win=$(xdotool search --onlyvisible --name 'NAVRIK' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.5
  done
  [ -n "$win" ] || fail "no window came up (log: $out/$log)"
  sleep 2
  # A click on the caption "지적도(SHP)" gives the window the keyboard; the path entry,
  # first in the tab order, keeps the focus.
  xdotool mousemove --window "$win" 12 18 click 1
  sleep 0.5
}
stop_program() {
  wineserver -k >/dev/null 2>&1 || true
  wait "$app_pid" 2>/dev/null || true
}
# From the path entry: Tab order is path, 찾기, 한글코드, 입력좌표계, Name 컬럼,
# 한 파일로 저장, 꼭지점만, 각도, 검색 entry, 검색, found list, 추가, 제거, 비우기,
# selected list, GPX 저장.
search_and_add() { # ascii-lot, with the focus in the search entry; leaves it on "추가 ▶▶"
  key ctrl+a
  type_ascii "$1"
  key Return
  sleep 1
  key Tab Tab ctrl+a  # every row found: each lot searched here finds one parcel
  key Tab space
}
save() { # from "추가 ▶▶"
  key Tab Tab Tab Tab space
}

# The parcel sheet of the same selection, on the Windows platform with its own fonts:
# from "GPX 저장" back to "선택된 지번", Shift+F10, Up to "다른 형식으로 저장", Right
# into it, Down to "필지 도면 PDF로 저장…", Enter; Enter in the file dialog takes the
# name it offers in the map's folder, and Enter closes "저장 완료".
sheet_pdf_step() {
  key shift+Tab shift+F10
  key Up Right Down Return
  sleep 2
  shot 22-sheet-dialog
  key Return
  for _ in $(seq 120); do
    [ -n "$(find "$drive/$map_rel" -maxdepth 1 -name '*.pdf')" ] && break
    sleep 0.5
  done
  sleep 1
  shot 23-sheet-saved
  key Return
}
# The sheet as poppler reads it: a page per parcel, A4, every face embedded (Hangul
# prints on a PC without the face), every corner's name of the merged vertex file.
check_sheet_pdf() {
  local pdf
  pdf=$(find "$drive/$map_rel" -maxdepth 1 -name '*외.pdf' | head -n 1)
  [ -n "$pdf" ] || fail "the parcel sheet was not written into the map's folder"
  mv "$pdf" "$out/"
  pdf=$out/$(basename "$pdf")
  [ "$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')" = 2 ] || fail "the sheet has not one page per parcel"
  pdfinfo "$pdf" | grep -q '(A4)' || fail "the sheet is not A4"
  [ "$(pdffonts "$pdf" | tail -n +3 | wc -l)" -gt 0 ] || fail "the sheet embeds no face: its text is not text"
  ! pdffonts "$pdf" | tail -n +3 | grep -vq ' yes ' || fail "the sheet has a face not embedded: $(pdffonts "$pdf")"
  pdftotext -layout -enc UTF-8 "$pdf" "$work/sheet.txt"
  local name
  while IFS= read -r name; do
    grep -qF -- "$name" "$work/sheet.txt" || fail "the sheet lacks the corner $name"
  done < <(xmllint --xpath '//*[local-name()="wpt"]/*[local-name()="name"]/text()' "$out/windows-merged/"*P.gpx)
  # Each page a geospatial PDF of its map in EPSG:5186 (GDAL's PDF driver with the host's
  # own data): every corner of the merged vertex file, in the map's system through the
  # georeferencing of the page whose neatline holds it, lands on its drawn mark.
  qpdf --check "$pdf" >/dev/null 2>&1 || fail "qpdf finds faults in the sheet"
  local page
  for page in 1 2; do
    env -u GDAL_DATA -u PROJ_LIB gdal_translate -q -of PNG -oo DPI=254 "PDF:$page:$pdf" "$work/sheet-$page.png" ||
      fail "GDAL cannot render page $page of the sheet"
    env -u GDAL_DATA -u PROJ_LIB gdalinfo -json -oo DPI=254 "PDF:$page:$pdf" >"$work/sheet-$page.json" ||
      fail "GDAL cannot read page $page of the sheet"
  done
  xmllint --xpath '//*[local-name()="wpt"]/@*[local-name()="lon" or local-name()="lat"]' "$out/windows-merged/"*P.gpx |
    grep -Eo '"[-0-9.]+"' | tr -d '"' | paste - - >"$work/sheet-wpt.txt"
  local lonlat marks
  lonlat=$(awk '{ print $2, $1 }' "$work/sheet-wpt.txt")  # lat= comes first in the file
  env -u GDAL_DATA -u PROJ_LIB gdaltransform -s_srs OGC:CRS84 -t_srs EPSG:5186 -output_xy <<<"$lonlat" >"$work/sheet-xy.txt"
  marks=$(python3 - "$work" <<'PY'
import json, re, sys
work = sys.argv[1]
pages = {}
for page in (1, 2):
    info = json.load(open(f"{work}/sheet-{page}.json"))
    if not re.search(r'ID\["EPSG",5186\]\]\s*$', info.get("coordinateSystem", {}).get("wkt", "")):
        sys.exit(f"page {page} is not georeferenced in EPSG:5186")
    ring = [tuple(map(float, p.split())) for p in re.findall(r"[-\d.]+ [-\d.]+", info["metadata"][""]["NEATLINE"])]
    pages[page] = (ring, info["geoTransform"])
for line in open(f"{work}/sheet-xy.txt"):
    x, y = map(float, line.split()[:2])
    hits = [p for p, (ring, _) in pages.items()
            if min(r[0] for r in ring) < x < max(r[0] for r in ring) and min(r[1] for r in ring) < y < max(r[1] for r in ring)]
    if not hits:
        sys.exit(f"no page's neatline holds the corner {x} {y}")
    a, b, c, d, e, f = pages[hits[0]][1]
    det = b * f - c * e
    print(hits[0], round((f * (x - a) - c * (y - d)) / det), round((-e * (x - a) + b * (y - d)) / det))
PY
  ) || fail "the sheet is no geospatial PDF of its maps: $marks"
  local px py found
  while read -r page px py; do
    found=$(convert "$work/sheet-$page.png" -crop 7x7+$((px - 3))+$((py - 3)) +repage -depth 8 txt:- |
      grep -Eo 'srgba?\([0-9]+,[0-9]+,[0-9]+' | tr -d 'srgba(' |
      awk -F, '$1 > 150 && $2 < 90 && $3 > 50 && $3 < 140 { n++ } END { print n + 0 }')
    [ "$found" -gt 0 ] || fail "a corner at pixel $px,$py of page $page is not on its mark"
  done <<<"$marks"
  say "parcel sheet: $(basename "$pdf"), 2 A4 pages, faces embedded: $(pdffonts "$pdf" | tail -n +3 | awk '{ print $1 }' | tr '\n' ' '), georeferenced in EPSG:5186 with $(wc -l <<<"$marks") corners on their marks"
}

# 1. File by file.
start_program navrik-plain.log
shot 10-start
clipboard "$win_map"
key ctrl+v
sleep 6
shot 11-loaded
key Tab Tab Tab Tab Tab Tab Tab Tab
search_and_add 123-4
key shift+Tab shift+Tab shift+Tab
search_and_add 7-1
shot 12-added
save
wait_files "$drive/$map_rel" 4 || fail "the file-by-file save wrote no files"
sleep 1
shot 13-saved
key Return
stop_program

# 2. One pair of files for the selection, from the portable .zip unpacked into a folder
# whose name holds Hangul and a space (a Korean user's Desktop, say) on this English
# Windows: GDAL and PROJ must find their data there.
mkdir -p "$out/windows-plain"
mv "$drive/$map_rel"/*.gpx "$out/windows-plain/"
portable_rel='현장 도구'
mkdir -p "$drive/$portable_rel"
(cd "$drive/$portable_rel" && unzip -q "$build/$(basename "$portable").zip") || fail "the portable .zip did not unpack"
program_dir="$drive/$portable_rel/$(basename "$portable")"
[ -f "$program_dir/navrik.exe" ] || fail "no navrik.exe at the top of the portable .zip's folder"
win_exe='C:\'"$portable_rel"'\'"$(basename "$portable")"'\navrik.exe'
say "portable copy: ${win_exe}"
start_program navrik-merged.log
clipboard "$win_map"
key ctrl+v
sleep 6
key Tab Tab Tab Tab Tab space  # 한 파일로 저장(외*.gpx)
key Tab Tab Tab
search_and_add 8-2
key shift+Tab shift+Tab shift+Tab
search_and_add 123-4
shot 20-merged-added
save
wait_files "$drive/$map_rel" 2 || fail "the merged save wrote no files"
sleep 1
shot 21-merged-saved
key Return
sheet_pdf_step
stop_program
mkdir -p "$out/windows-merged"
mv "$drive/$map_rel"/*.gpx "$out/windows-merged/"
check_sheet_pdf

# 3. Opened from the desktop on a Korean Windows (locale ko-KR, code page 949): the
# installed program started through its "연결 프로그램" entry for .shp files, as a double
# click or "Open with" starts it, with the map's path (Hangul, spaces and a character
# outside every code page) as its argument. The map loads without a keystroke; 7-1
# ("산 7-1") is searched, added and saved, and its files are the Linux build's.
# Wine takes its Windows locale from LANG, and decodes a program's arguments with the
# Unix locale: that must exist, or Hangul arrives as "?". This machine's own list of
# locales is left alone; the Korean one is made for this run.
mkdir -p "$work/locale"
localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" || fail "could not make the ko_KR.UTF-8 locale (package locales)"
export LOCPATH=$work/locale
{ export LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8; } 2>/dev/null  # this shell read its locales at start
[ "$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r' | awk '/ACP/ {print $NF}')" = 949 ] ||
  fail "Wine did not take the Korean locale (code page 949)"
program_dir=$installed_dir
start_program navrik-opened.log start /progIDOpen NAVRIK.CadastralMap "$win_map"
sleep 4
shot 40-opened-korean
key Tab Tab Tab Tab Tab Tab Tab Tab
search_and_add 7-1
save
wait_files "$drive/$map_rel" 2 || fail "the map opened from the desktop was not loaded: its save wrote no files"
sleep 1
shot 41-opened-saved
key Return
stop_program
mkdir -p "$out/windows-opened"
mv "$drive/$map_rel"/*.gpx "$out/windows-opened/"

# 4. The same window at Windows' 150 % (144 dots per inch), for the eye: the
# screenshot is kept. (The window is then wider than this screen.) Still Korean.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w
start_program navrik-hidpi.log
clipboard "$win_map"
key ctrl+v
sleep 6
key Tab Tab Tab Tab Tab Tab Tab Tab
type_ascii 123-4
key Return
sleep 1
shot 30-hidpi-150
stop_program
rm -f "$drive/$map_rel"/*.gpx

# --- the files -------------------------------------------------------------------------
compare() { # windows-folder reference-folder
  local a=$1 b=$2 f
  (cd "$a" && ls -1 *.gpx) >"$work/a.txt"
  (cd "$b" && ls -1 *.gpx) >"$work/b.txt"
  diff -u "$work/b.txt" "$work/a.txt" || fail "the Windows program wrote other files than the Linux build"
  while IFS= read -r f; do
    if cmp -s "$b/$f" "$a/$f"; then
      say "identical: $f"
    else
      # The C math libraries (glibc's, MinGW's) may round a transformed coordinate
      # to a neighbouring double; the text around it must still be the same.
      python3 - "$b/$f" "$a/$f" <<'PY' || fail "$f differs from the Linux build's"
import re, sys
num = re.compile(r'(?<=")-?[0-9][0-9.eE+-]*(?=")')
linux, windows = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
if num.sub("#", linux) != num.sub("#", windows):
    sys.exit(f"{sys.argv[2]}: differs beyond coordinate values")
worst = 0.0
for x, y in zip(num.findall(linux), num.findall(windows)):
    worst = max(worst, abs(float(x) - float(y)))
if worst > 1e-12:
    sys.exit(f"{sys.argv[2]}: a coordinate differs by {worst} degrees")
print(f"real-window: last-digit rounding only (at most {worst:.1e} degrees): {sys.argv[2].rsplit('/', 1)[1]}")
PY
    fi
  done <"$work/a.txt"
}
compare "$out/windows-plain" "$work/reference/plain"
compare "$out/windows-merged" "$work/reference/merged"
mkdir -p "$work/reference/opened"
cp "$work/reference/plain/산 7-1"*.gpx "$work/reference/opened/"
compare "$out/windows-opened" "$work/reference/opened"
say "file by file: $(cd "$out/windows-plain" && ls -1 | tr '\n' ' ')"
say "one pair:     $(cd "$out/windows-merged" && ls -1 | tr '\n' ' ')"
say "opened from the desktop (Korean Windows): $(cd "$out/windows-opened" && ls -1 | tr '\n' ' ')"
say "the Linux build's files (see above which are byte-identical); screenshots in $out"
