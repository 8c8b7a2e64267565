#!/usr/bin/env bash
# Checks the Windows installer under Wine in a fresh prefix: a silent install
# into a folder whose name holds a space and Hangul, the files (byte for byte),
# the Start-menu shortcut, no desktop shortcut unless /DESKTOP, the uninstall
# entry in the registry, the offers under "연결 프로그램" for .shp and .zip (another
# program's default and offer for .shp untouched); then a silent uninstall, after
# which only a file the user put into the folder, and the other program's .shp
# type, may remain. About half a minute.
#
# Usage: packaging/windows/test_installer.sh [<setup.exe> <portable folder>]
#          without arguments: builds an installer from a small fake folder
#        packaging/windows/test_installer.sh --screenshot <png> [<setup.exe>]
#          starts the setup with its dialog under Xvfb and saves its first
#          page (Korean) as a screenshot
# Needs wine, makensis (nsis), xvfb-run; "import" (imagemagick) for --screenshot.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LANG=C.UTF-8 LC_ALL=C.UTF-8   # Hangul in Wine's command lines and output
export WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko set-up dialogs

# Wine's windows need an X server; run ourselves under a private one.
if [ -z "${DISPLAY:-}" ] && [ -z "${NAVRIK_TEST_UNDER_XVFB:-}" ]; then
  NAVRIK_TEST_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/wine
cd "$tmp"   # a folder Wine needs not reach (it has no Z: drive)
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "test_installer: FAIL: $*" >&2; exit 1; }
note() { echo "test_installer: $*"; }

fresh_prefix() {
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Without Z: nothing of the build machine is reachable from inside.
  rm -f "$WINEPREFIX/dosdevices/z:"
  cd "$WINEPREFIX/drive_c"
  # Wine has no Malgun Gothic (the setup's font, on every Windows): show it
  # with a Hangul font of this machine, or Hangul comes out as boxes.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Malgun Gothic' /d NanumGothic /f >/dev/null 2>&1
}

make_fake() {  # folder
  local d=$1
  mkdir -p "$d/platforms" "$d/share/proj" "$d/share/gdal"
  # A program that stays open until it is closed, like the real one.
  cp "$(wine_pe notepad.exe)" "$d/navrik.exe"
  printf 'dll\n' >"$d/Qt6Core.dll"
  printf 'plugin\n' >"$d/platforms/qwindows.dll"
  printf 'db\n' >"$d/share/proj/proj.db"
  printf '도움말\n' >"$d/help.txt"
  printf 'x\n' >"$d/share/gdal/a \$name with dollar.csv"
  bash "$here/make_icon.sh" "$d/navrik.ico"
}

wine_pe() {
  local f
  for f in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/"$1" /usr/lib/wine/x86_64-windows/"$1"; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  fail "no Wine program $1 to stand in for navrik.exe"
}

# /D= must reach the setup unquoted (NSIS takes the rest of the command line as
# the folder); wine would quote an argument with spaces, cmd /c passes it as is.
setup_cmd() {  # arguments as one command line
  wine cmd /c "C:\\setup.exe $*"
}

# A registry key as regedit exports it (wine reg's console output loses Hangul when
# it goes to a pipe): its own values only, up to its first subkey. Empty when missing.
reg_key() {  # key
  rm -f "$WINEPREFIX/drive_c/key.reg"
  wine regedit /E 'C:\key.reg' "$1" >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/drive_c/key.reg" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/key.reg" | tr -d '\r' | awk '/^\[/ { n++ } n == 1'
}
# A value of a registry key ("@": the key's default value), unescaped. Empty when
# the key or value is missing.
reg_value() {  # key value
  local name=\"$2\"
  [ "$2" = @ ] && name=@
  reg_key "$1" | sed -n "s/^$name=\(\"\(.*\)\"\|\(dword:.*\)\)\$/\2\3/p" | sed 's/\\\(.\)/\1/g'
}
# Whether the key holds the value at all (an empty string counts).
reg_has_value() {  # key value
  reg_key "$1" | grep -q "^\"$2\"="
}

if [ "${1:-}" = --screenshot ]; then
  shot=$2
  setup=${3:-}
  if [ -z "$setup" ]; then
    make_fake "$tmp/portable"
    setup=$tmp/setup.exe
    makensis -V2 -DVERSION=0.0-test -DSRCDIR="$tmp/portable" -DOUTFILE="$setup" "$here/installer.nsi"
  fi
  fresh_prefix
  cp "$setup" "$WINEPREFIX/drive_c/setup.exe"
  wine 'C:\setup.exe' >/dev/null 2>&1 &
  for _ in $(seq 60); do
    xdotool search --onlyvisible --name 'NAVRIK' >/dev/null 2>&1 && break
    sleep 1
  done
  sleep 3
  import -window root "$shot"
  note "screenshot of the first page: $shot"
  if [ -n "${NAVRIK_SHOT_COMPONENTS:-}" ]; then
    # Next (Enter) to the components page: shows the desktop-shortcut choice.
    xdotool key Return
    sleep 2
    import -window root "$NAVRIK_SHOT_COMPONENTS"
    note "screenshot of the components page: $NAVRIK_SHOT_COMPONENTS"
  fi
  exit 0
fi

if [ $# -eq 2 ]; then
  setup=$1 portable=$2
else
  portable=$tmp/portable
  make_fake "$portable"
  setup=$tmp/setup.exe
  makensis -V2 -DVERSION=0.0-test -DSRCDIR="$portable" -DOUTFILE="$setup" "$here/installer.nsi"
fi
[ -f "$setup" ] || fail "no installer $setup"

name="NAVRIK 지적도 GPX 추출기"
key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\NAVRIK'
inst_win='C:\Program Files\NAVRIK 시험'
drive_c=$WINEPREFIX/drive_c
inst=$drive_c/Program\ Files/NAVRIK\ 시험
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/$name.lnk
desktop=$drive_c/users/Public/Desktop/$name.lnk

classes='HKEY_LOCAL_MACHINE\Software\Classes'
progid=NAVRIK.CadastralMap
# Another GIS program already opens .shp files: its default and its offer must stay.
other_gis() {
  wine reg add "$classes\.shp" /ve /d OtherGIS.Shapefile /f >/dev/null 2>&1
  wine reg add "$classes\.shp\OpenWithProgids" /v OtherGIS.Shapefile /d "" /f >/dev/null 2>&1
}
expect_offered() {
  local type
  for type in .shp .zip; do
    reg_has_value "$classes\\$type\OpenWithProgids" "$progid" || fail "not offered under 연결 프로그램 for $type"
  done
  [ "$(reg_value "$classes\\$progid\shell\open\command" @)" = "\"$inst_win\\navrik.exe\" \"%1\"" ] ||
    fail "the open command is '$(reg_value "$classes\\$progid\shell\open\command" @)'"
  [ "$(reg_value "$classes\.shp" @)" = OtherGIS.Shapefile ] || fail "the default program of .shp changed"
  reg_has_value "$classes\.shp\OpenWithProgids" OtherGIS.Shapefile || fail "the other program's offer for .shp went"
}

fresh_prefix
cp "$setup" "$drive_c/setup.exe"
other_gis

note "silent install into $inst_win"
setup_cmd "/S /D=$inst_win" || fail "setup exited with $?"
wineserver -w
[ -f "$inst/uninstall.exe" ] || fail "no uninstall.exe in the install folder"
(cd "$portable" && find . -type f) | while IFS= read -r f; do
  cmp -s "$portable/$f" "$inst/$f" || fail "installed ${f#./} differs from the portable folder's or is missing"
done
extra=$( (cd "$inst" && find . -type f ! -name uninstall.exe) | wc -l)
want=$( (cd "$portable" && find . -type f) | wc -l)
[ "$extra" -eq "$want" ] || fail "$extra files installed, $want in the portable folder"
[ -f "$menu" ] || fail "no Start-menu shortcut \"$name\""
[ ! -e "$desktop" ] || fail "a desktop shortcut after a silent install without /DESKTOP"
[ "$(reg_value "$key" DisplayName)" = "$name" ] || fail "uninstall entry: DisplayName is '$(reg_value "$key" DisplayName)'"
[ "$(reg_value "$key" InstallLocation)" = "$inst_win" ] || fail "uninstall entry: InstallLocation is '$(reg_value "$key" InstallLocation)'"
reg_value "$key" UninstallString | grep -qF "$inst_win\\uninstall.exe" || fail "uninstall entry: no UninstallString"
expect_offered
note "installed: $want files, Start-menu shortcut, uninstall entry, offered for .shp and .zip"

# Installing again over it, now with the desktop shortcut, replaces the
# earlier install through its own uninstaller.
setup_cmd "/S /DESKTOP /D=$inst_win" || fail "second setup exited with $?"
wineserver -w
[ -f "$desktop" ] || fail "no desktop shortcut after /S /DESKTOP"
[ -f "$inst/navrik.exe" ] && [ -f "$menu" ] || fail "reinstall lost files or the Start-menu shortcut"
expect_offered

# While the program runs, the uninstaller refuses (exit 2) and removes nothing.
# (_?= runs it in place and waits for it; like /D= it must reach it unquoted.)
wine "$inst_win\\navrik.exe" >/dev/null 2>&1 &
running=$!
for _ in $(seq 30); do
  xdotool search --onlyvisible --class navrik.exe >/dev/null 2>&1 && break
  sleep 1
done
rc=0
wine cmd /c "cd /d $inst_win && uninstall.exe /S _?=$inst_win" >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "uninstall while the program runs: exit $rc, not 2"
[ -f "$inst/Qt6Core.dll" ] && [ -f "$menu" ] || fail "uninstall while the program runs removed files"
kill "$running" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wait "$running" 2>/dev/null || true
note "uninstall refused while the program runs"

# A file of the user's in the folder must survive the uninstall.
printf 'mine\n' >"$inst/user-notes.txt"
note "silent uninstall"
wine "$inst_win\\uninstall.exe" /S || fail "uninstall exited with $?"
wineserver -w   # the uninstaller runs on from a copy in %TEMP%
[ -f "$inst/user-notes.txt" ] || fail "the uninstaller removed a file it had not installed"
left=$( (cd "$inst" && find . -mindepth 1 ! -name user-notes.txt) )
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$menu" ] || fail "Start-menu shortcut left after uninstall"
[ ! -e "$desktop" ] || fail "desktop shortcut left after uninstall"
[ -z "$(reg_value "$key" DisplayName)" ] || fail "uninstall entry left in the registry"
for type in .shp .zip; do
  ! reg_has_value "$classes\\$type\OpenWithProgids" "$progid" || fail "still offered for $type after uninstall"
done
[ -z "$(reg_key "$classes\\$progid")" ] || fail "the program's file type $progid left after uninstall"
[ "$(reg_value "$classes\.shp" @)" = OtherGIS.Shapefile ] &&
  reg_has_value "$classes\.shp\OpenWithProgids" OtherGIS.Shapefile || fail "the uninstall took the other program's .shp"
rm "$inst/user-notes.txt"

# Without the user's file the folder goes too; without another program's .shp
# type, the .shp key the install made goes as well.
wine reg delete "$classes\.shp" /f >/dev/null 2>&1
setup_cmd "/S /D=$inst_win" || fail "third setup exited with $?"
wineserver -w
wine "$inst_win\\uninstall.exe" /S || fail "second uninstall exited with $?"
wineserver -w
[ ! -e "$inst" ] || fail "empty install folder left after uninstall"
[ -z "$(reg_key "$classes\.shp")" ] || fail "an empty .shp type left after uninstall"
note "PASS: install, reinstall, uninstall, the 연결 프로그램 offers come and go"
