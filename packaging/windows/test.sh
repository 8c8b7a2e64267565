#!/usr/bin/env bash
# Tests the Windows build (packaging/windows/build.sh first) under Wine:
#
#  1. every test program of build-win64/bin (the core tests, the damaged-input corpus
#     and the window tests on Qt's offscreen platform) in a fresh Wine prefix without
#     a Z: drive, so nothing of this machine can stand in for a missing file; every GPX
#     file they check is then validated here with xmllint and opened with GDAL;
#  2. the real window (packaging/windows/real_window.sh): the installer run with /S in
#     another fresh prefix without Z:, navrik.exe started under Xvfb with GDAL_DATA and
#     PROJ_LIB unset, a CP949 map in a folder whose path holds Hangul and spaces loaded,
#     searched, added and saved both ways, the files compared byte for byte with the
#     Linux build's (build/bin/navrik_export_gpx); then, on a Korean Windows, the
#     installed program started through its "연결 프로그램" entry with the map's path;
#  3. packaging/windows/test_installer.sh: the installer's files, shortcuts and offers
#     under "연결 프로그램" for .shp and .zip, there after install and gone after uninstall.
#
#   packaging/windows/test.sh [OUT_DIR]     (logs and screenshots; default build-win64/test)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$SECONDS
build=$root/build-win64
out=${1:-$build/test}
step_started=$SECONDS
step() { printf 'test-win64: %-44s %4ss\n' "$1" "$(( SECONDS - step_started ))"; step_started=$SECONDS; }

NAVRIK_SETUP_EXTRA="${NAVRIK_SETUP_EXTRA:-} $(tr '\n' ' ' <"$root/packaging/windows/host-packages.txt")" \
  bash "$root/scripts/setup.sh"
# shellcheck source=find_prefix.sh
source "$root/packaging/windows/find_prefix.sh"
prefix=$(navrik_win64_prefix)
[ -x "$build/bin/navrik.exe" ] || { echo "test-win64: no build-win64/bin/navrik.exe: run packaging/windows/build.sh" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
xsd=$(cd "$root/.." && pwd)/shared/gpx/gpx-1.1.xsd
[ -f "$xsd" ] || { echo "test-win64: no GPX schema at $xsd" >&2; exit 1; }

work=$(mktemp -d /tmp/navrik-wine.XXXXXX)
cleanup() {
  local rc=$?
  WINEPREFIX=$work/wine wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$work/wine
unset GDAL_DATA PROJ_LIB PROJ_DATA DISPLAY

# A fresh prefix whose only drive is C: (the Z: drive would show the whole machine).
wineboot -i >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
drive=$WINEPREFIX/drive_c
step "fresh Wine prefix without Z:"

# --- 1. the test programs -------------------------------------------------------
tests=$drive/navrik-tests
mkdir -p "$tests/platforms" "$tests/share"
cp "$build"/bin/test_*.exe "$tests/"
cp "$prefix"/deps/bin/*.dll "$prefix"/qt/bin/*.dll "$tests/"
cp "$prefix/deps/bin/gdaltransform.exe" "$tests/"  # the tests' independent transform
cp "$prefix/qt/plugins/platforms/qoffscreen.dll" "$tests/platforms/"
cp -r "$prefix/deps/share/gdal" "$prefix/deps/share/proj" "$tests/share/"
# Files the tests name by their source-tree path: a Unix absolute path is read on
# Windows from the root of the current drive.
mkdir -p "$drive$root/resources"
cp "$root/resources/legal-dong-codes.tsv" "$root/resources/sigungu-extents.tsv" "$root/resources/help.txt" \
  "$drive$root/resources/"
# Qt's own texts in Korean, found beside the program as in the portable folder.
mkdir -p "$tests/translations"
cp /usr/share/qt6/translations/qtbase_ko.qm "$tests/translations/"
# Qt's offscreen platform on Windows reads its fonts from one folder, not from the
# system: the faces the window tests set the window in (the machine's own files).
mkdir -p "$tests/fonts"
for face in NanumGothic:style=Regular NanumGothic:style=Bold NanumMyeongjo:style=Regular \
            "Noto Sans CJK KR:style=Regular" "DejaVu Sans:style=Book"; do
  file=$(fc-match -f '%{file}' "$face")
  [ -f "$file" ] || { echo "test-win64: no font file for $face" >&2; exit 1; }
  cp "$file" "$tests/fonts/"
done
export GDAL_DATA='C:\navrik-tests\share\gdal' PROJ_LIB='C:\navrik-tests\share\proj'
# Wine hands a QT_ variable to a Windows program only when it is written with WINE
# before it; these are for the test programs alone (the real window has neither).
test_qt=(WINEQT_QPA_PLATFORM=offscreen 'WINEQT_QPA_FONTDIR=C:\navrik-tests\fonts')
export NAVRIK_TEST_GPX_EXPORT='C:\navrik-gpx'
# The .xls work orders, which only Python's xlwt writes: the Linux build's tests that
# write them run here first and keep each one in C:\navrik-xls, named by what it holds;
# the same tests under Wine then open those files.
for linux_test in test_lotlist test_app; do
  [ -x "$root/build/bin/$linux_test" ] || { echo "test-win64: no build/bin/$linux_test (the Linux build) for the .xls files" >&2; exit 1; }
  env -u GDAL_DATA -u PROJ_LIB NAVRIK_TEST_XLS_FIXTURES=$drive/navrik-xls QT_QPA_PLATFORM=offscreen \
    "$root/build/bin/$linux_test" --gtest_filter='*Workbook*' --gtest_brief=1 >"$out/$linux_test-xls.log" 2>&1 ||
    { tail -n 30 "$out/$linux_test-xls.log"; echo "test-win64: the .xls work orders were not made" >&2; exit 1; }
done
ls "$drive/navrik-xls/"*.xls >/dev/null 2>&1 || { echo "test-win64: no .xls work order made" >&2; exit 1; }
export NAVRIK_TEST_XLS_FIXTURES='C:\navrik-xls'
step "test programs copied into C:"

failed=()
cd "$tests"
for exe in test_*.exe; do
  name=${exe%.exe}
  log=$out/$name.log
  t0=$SECONDS
  # A crash under Wine can still end with status 0 (its debugger's): only GoogleTest's
  # own closing line with nothing failed counts as a pass.
  if env "${test_qt[@]}" wine "C:\\navrik-tests\\$exe" --gtest_brief=1 >"$log" 2>&1 \
     && tr -d '\r' <"$log" | grep -qE '^\[  PASSED  \] [0-9]+ test' \
     && ! tr -d '\r' <"$log" | grep -qE '^\[  FAILED  \]|Unhandled (exception|page fault)'; then
    printf 'test-win64:   %-16s %s (%ss)\n' "$name" "$(grep -E '^\[  PASSED' "$log" | tr -d '\r' | head -n 1)" "$(( SECONDS - t0 ))"
  else
    tr -d '\r' <"$log" | grep -vE '^\[ +(OK|RUN) ' | tail -n 60
    echo "test-win64: $name FAILED (log: $log)"
    failed+=("$name")
  fi
done
cd "$root"
step "test programs under Wine"

# The libraries under the program's spreadsheet and PDF code, as the prefix has them:
# GDAL lists its XLSX, ODS and XLS drivers and reads a workbook of each kind (XLSX
# and ODS written by the host's GDAL, XLS by Python's xlwt; Hangul in each, which
# XLS keeps in UTF-16 for FreeXL to recode through iconv) as the host's GDAL does;
# a program built with find_package(qpdf) loads qpdf's DLL, writes an AES-256
# encrypted PDF, reads it back, and the host's qpdf finds nothing amiss.
write_xls() {  # FILE: the same rows as lots.csv
  /usr/bin/python3 - "$1" <<'EOF'
import sys
import xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("lots")
rows = [("순번", "동리", "지번"), (1, "읍내리", "12-1"), (2, "", "산 7-1"), (3, "똠방리", 123)]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
book.save(sys.argv[1])
EOF
}
check_prefix_libraries() {
  local bad=0 formats kind sheets=$drive/navrik-sheets
  cp "$prefix/deps/bin/ogrinfo.exe" "$tests/"
  formats=$(wine 'C:\navrik-tests\ogrinfo.exe' --formats 2>&1 | tr -d '\r')
  for kind in XLSX ODS XLS; do
    grep -qE "^  $kind -vector- \(r" <<<"$formats" || { echo "test-win64: the Windows GDAL has no $kind driver"; bad=1; }
  done
  mkdir -p "$sheets"
  printf '%s\n' '순번,동리,지번' '1,읍내리,12-1' '2,,산 7-1' '3,똠방리,123' >"$sheets/lots.csv"
  for kind in XLSX ODS XLS; do
    local name=lots.${kind,,} host win
    if [ "$kind" = XLS ]; then
      write_xls "$sheets/$name" >/dev/null 2>&1 || { echo "test-win64: xlwt cannot write $name"; bad=1; continue; }
    else
      ogr2ogr -f "$kind" "$sheets/$name" "$sheets/lots.csv" -nln lots >/dev/null 2>&1 \
        || { echo "test-win64: the host's GDAL cannot write $kind"; bad=1; continue; }
    fi
    host=$(cd "$sheets" && ogrinfo -ro -al -q "$name" 2>&1)
    win=$(cd "$sheets" && wine 'C:\navrik-tests\ogrinfo.exe' -ro -al -q "$name" 2>&1 | tr -d '\r')
    if [ "$host" != "$win" ] || ! grep -q '똠방리' <<<"$win"; then
      echo "test-win64: the Windows GDAL reads $name otherwise than the host's:"
      diff <(echo "$host") <(echo "$win") | head -n 20
      bad=1
    fi
  done
  local probe=$build/probe result
  if cmake -S "$root/packaging/windows/probe" -B "$probe" -G Ninja -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" >"$out/qpdf-probe-build.log" 2>&1 \
     && cmake --build "$probe" >>"$out/qpdf-probe-build.log" 2>&1; then
    cp "$probe/qpdf_probe.exe" "$tests/"
    result=$(wine 'C:\navrik-tests\qpdf_probe.exe' 'C:\navrik-tests\probe.pdf' 2>&1 | tr -d '\r')
    if ! grep -qxE 'qpdf [0-9.]+ pages 1 encrypted 1' <<<"$result"; then
      echo "test-win64: qpdf under Wine: $result"; bad=1
    elif ! qpdf --check --password=probe-user "$tests/probe.pdf" >"$out/qpdf-probe-check.log" 2>&1; then
      echo "test-win64: the host's qpdf finds faults in the PDF qpdf wrote under Wine:"; tail -n 5 "$out/qpdf-probe-check.log"; bad=1
    else
      echo "test-win64: $result; XLSX, ODS and XLS listed and read as the host reads them"
    fi
  else
    tail -n 20 "$out/qpdf-probe-build.log"
    echo "test-win64: no program could be built against the prefix's qpdf (log: $out/qpdf-probe-build.log)"
    bad=1
  fi
  return $bad
}
(cd "$tests" && check_prefix_libraries) || failed+=("prefix-libraries")
step "spreadsheet drivers and qpdf under Wine"

# The GPX files the tests checked, validated where the validators are: the schema in
# one xmllint run, GDAL's GPX driver file by file.
exported=$drive/navrik-gpx
files=()
[ -d "$exported" ] && mapfile -d '' files < <(find "$exported" -name '*.gpx' -print0)
bad=0
if [ ${#files[@]} -eq 0 ]; then
  echo "test-win64: the test programs exported no GPX file" >&2
  bad=1
else
  if ! xmllint --noout --nonet --schema "$xsd" "${files[@]}" >"$out/xmllint.log" 2>&1; then
    grep -v ' validates$' "$out/xmllint.log" | head -n 40
    echo "test-win64: GPX files that do not validate (log: $out/xmllint.log)"
    bad=1
  fi
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 8 -P 2 sh -c 'for f; do ogrinfo -ro -q "$f" >/dev/null 2>&1 || echo "$f"; done' _ >"$out/gdal-unreadable.txt"
  if [ -s "$out/gdal-unreadable.txt" ]; then
    echo "test-win64: GPX files GDAL cannot read:"; cat "$out/gdal-unreadable.txt"
    bad=1
  fi
fi
echo "test-win64: ${#files[@]} GPX files from the test programs checked with xmllint and GDAL"
[ "$bad" -eq 0 ] || failed+=("gpx-validation")
step "GPX validation"

# The Google Earth files the tests wrote, checked where the readers are: each KML and
# KMZ opened by GDAL's KML driver (a KMZ through its doc.kml) and, where this GDAL has
# it, LIBKML; each KML read by GPSBabel.
check_kml_files() {
  local bad=0 f n=0
  local -a kml_files
  mapfile -d '' kml_files < <(find "$exported" \( -name '*.kml' -o -name '*.kmz' \) -print0 2>/dev/null)
  local libkml=""
  ogrinfo --formats | grep -q '^ *LIBKML' && libkml=1
  for f in "${kml_files[@]}"; do
    local open=$f
    [[ $f == *.kmz ]] && open="/vsizip/$f/doc.kml"
    GDAL_SKIP=LIBKML ogrinfo -ro -q "$open" >/dev/null 2>&1 || { echo "test-win64: GDAL's KML driver cannot read $f"; bad=1; }
    if [ -n "$libkml" ]; then
      GDAL_SKIP=KML ogrinfo -ro -q "$f" >/dev/null 2>&1 || { echo "test-win64: LIBKML cannot read $f"; bad=1; }
    fi
    if [[ $f == *.kml ]] && command -v gpsbabel >/dev/null; then
      gpsbabel -i kml -f "$f" -o gpx -F /dev/null 2>/dev/null || { echo "test-win64: GPSBabel cannot read $f"; bad=1; }
    fi
    n=$((n + 1))
  done
  echo "test-win64: $n KML and KMZ files from the test programs checked with GDAL and GPSBabel"
  [ "$n" -gt 0 ] || { echo "test-win64: the test programs exported no KML or KMZ file" >&2; bad=1; }
  return $bad
}
check_kml_files || failed+=("kml-validation")
step "KML and KMZ checks"

# The parcel sheets the tests wrote, read where poppler is, against what each test
# expected of its file (FILE.expect beside it: "pages N", "present REGEX", "absent REGEX"):
# the page count, every page A4 either way up, every face embedded, the text.
check_pdf_files() {
  local bad=0 f n=0
  local -a pdf_files
  mapfile -d '' pdf_files < <(find "$exported" -name '*.pdf' -print0 2>/dev/null)
  for f in "${pdf_files[@]}"; do
    n=$((n + 1))
    if [ ! -f "$f.expect" ]; then
      [ -f "$f.geo" ] && { n=$((n - 1)); continue; }  # a sheet handed over for its georeferencing alone
      echo "test-win64: $f came without its .expect"; bad=1; continue
    fi
    local info text fonts kind value pages sizes
    info=$(pdfinfo -f 1 -l 100000 "$f" 2>&1) || { echo "test-win64: pdfinfo cannot read $f"; bad=1; continue; }
    text=$(pdftotext -layout -enc UTF-8 "$f" - 2>/dev/null)
    fonts=$(pdffonts "$f" 2>/dev/null | tail -n +3)
    pages=$(grep -cE '^Page +[0-9]+ size:' <<<"$info")
    # "Page    1 size: 595.276 x 841.89 pts (A4)": both ways up.
    sizes=$(awk '/^Page +[0-9]+ size:/ { w = $4; h = $6; if (w > h) { t = w; w = h; h = t }
                 if (w < 594.78 || w > 595.78 || h < 841.39 || h > 842.39) print }' <<<"$info")
    [ -z "$sizes" ] || { echo "test-win64: $f has pages that are not A4: $sizes"; bad=1; }
    [ -n "$fonts" ] || { echo "test-win64: $f holds no face"; bad=1; }
    if grep -qv ' yes ' <<<"$fonts"; then echo "test-win64: $f has a face not embedded"; bad=1; fi
    # The expressions are held against the whole text at once (-z), as the test programs
    # do on Linux: one may span lines.
    while IFS= read -r line; do
      kind=${line%% *}
      value=${line#* }
      case $kind in
        pages) [ "$pages" = "$value" ] || { echo "test-win64: $f has $pages pages, not $value"; bad=1; } ;;
        present) grep -qzP -- "$value" <<<"$text" || { echo "test-win64: $f lacks $value"; bad=1; } ;;
        absent) if grep -qzP -- "$value" <<<"$text"; then echo "test-win64: $f holds $value"; bad=1; fi ;;
      esac
    done <"$f.expect"
  done
  echo "test-win64: $n parcel sheets from the test programs checked with poppler"
  [ "$n" -gt 0 ] || { echo "test-win64: the test programs exported no parcel sheet" >&2; bad=1; }
  return $bad
}
check_pdf_files || failed+=("pdf-validation")
step "parcel sheet checks"

# The parcel sheets' georeferencing, read where GDAL's PDF driver and qpdf are, against
# what each test expected of its file (FILE.geo beside it: "geo PAGE EPSG TOLERANCE"
# with the frame's four corners in that system, "mark PAGE LON LAT X_MM Y_MM" for each
# corner of the parcel and where the page draws it, "plain PAGE" for a page without):
# qpdf --check clean, the page's system by its code, the neatline on the frame's
# corners within the tolerance, and every corner through the page's georeferencing
# within 0.3 mm of its mark, as on Linux.
check_geo_files() {
  local bad=0 f n=0
  local -a geo_files
  mapfile -d '' geo_files < <(find "$exported" -name '*.pdf.geo' -print0 2>/dev/null)
  for f in "${geo_files[@]}"; do
    n=$((n + 1))
    qpdf --check "${f%.geo}" >/dev/null 2>&1 || { echo "test-win64: qpdf finds faults in ${f%.geo}"; bad=1; }
    # The host's GDAL and PROJ with their own data, not the Windows programs' paths.
    env -u GDAL_DATA -u PROJ_LIB python3 - "${f%.geo}" <<'PY' || bad=1
import json, math, re, subprocess, sys
pdf = sys.argv[1]
def info(page):
    out = subprocess.run(["gdalinfo", "-json", "-oo", "DPI=254", f"PDF:{page}:{pdf}"], capture_output=True, text=True)
    return json.loads(out.stdout) if out.returncode == 0 else {}
def to_system(epsg, lon, lat):
    out = subprocess.run(["gdaltransform", "-s_srs", "OGC:CRS84", "-t_srs", f"EPSG:{epsg}", "-output_xy"],
                         input=f"{lon!r} {lat!r}\n", capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), float(out[1])
pages, marks, plain, bad = {}, {}, [], False
for line in open(pdf + ".geo"):
    w = line.split()
    if not w:
        continue
    if w[0] == "geo":
        v = [float(x) for x in w[4:12]]
        pages[int(w[1])] = (int(w[2]), float(w[3]), list(zip(v[0::2], v[1::2])))
    elif w[0] == "mark":
        marks.setdefault(int(w[1]), []).append(tuple(float(x) for x in w[2:6]))
    elif w[0] == "plain":
        plain.append(int(w[1]))
def fail(text):
    global bad
    print(f"test-win64: {pdf}: {text}")
    bad = True
for page, (epsg, tolerance, frame) in pages.items():
    i = info(page)
    wkt = i.get("coordinateSystem", {}).get("wkt", "")
    if not re.search(r'ID\["EPSG",%d\]\]\s*$' % epsg, wkt):
        fail(f"page {page} is not in EPSG:{epsg}")
        continue
    ring = [tuple(map(float, p.split())) for p in
            re.findall(r"-?[\d.eE+-]+ -?[\d.eE+-]+", i.get("metadata", {}).get("", {}).get("NEATLINE", ""))]
    for x, y in frame:
        if not ring or min(math.hypot(x - a, y - b) for a, b in ring) > tolerance:
            fail(f"page {page}: no neatline corner within {tolerance} of {x} {y}")
    a, b, c, d, e, f = i["geoTransform"]
    det = b * f - c * e
    for lon, lat, mx, my in marks.get(page, []):
        x, y = to_system(epsg, lon, lat)
        px = (f * (x - a) - c * (y - d)) / det
        py = (-e * (x - a) + b * (y - d)) / det
        if math.hypot(px / 10 - mx, py / 10 - my) > 0.3:
            fail(f"page {page}: {lon} {lat} lands at {px / 10:.3f} {py / 10:.3f} mm, its mark is at {mx} {my}")
for page in plain:
    i = info(page)
    if "geoTransform" in i or i.get("coordinateSystem", {}).get("wkt"):
        fail(f"page {page} is georeferenced")
sys.exit(1 if bad else 0)
PY
  done
  echo "test-win64: $n parcel sheets' georeferencing checked with GDAL and qpdf"
  [ "$n" -gt 0 ] || { echo "test-win64: the test programs exported no georeferenced sheet" >&2; bad=1; }
  return $bad
}
check_geo_files || failed+=("geo-pdf-validation")
step "geospatial sheet checks"
wineserver -k >/dev/null 2>&1 || true

# --- 2. the real window --------------------------------------------------------------
if ! bash "$root/packaging/windows/real_window.sh" "$out/real-window"; then
  failed+=("real-window")
fi
step "real window"

# --- 3. the installer: files, shortcuts, the "연결 프로그램" offers, the uninstall ----
if ! bash "$root/packaging/windows/test_installer.sh" >"$out/installer.log" 2>&1; then
  tail -n 20 "$out/installer.log"
  failed+=("installer")
fi
step "installer (install, reinstall, uninstall)"

echo "test-win64: ${#failed[@]} failed${failed[*]:+: ${failed[*]}}; $(( SECONDS - started ))s in all"
[ ${#failed[@]} -eq 0 ]
