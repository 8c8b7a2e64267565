; NAVRIK 지적도 GPX 추출기: the Windows installer (Korean).
;
;   makensis -V2 -DVERSION=<version> -DSRCDIR=<portable folder, absolute>
;            -DOUTFILE=<setup .exe, absolute> packaging/windows/installer.nsi
;
; Installs the portable folder's contents under Program Files\NAVRIK, a
; Start-menu shortcut and, if chosen, a desktop shortcut, offers the program
; under "연결 프로그램" for .shp and .zip files, and registers an uninstaller that
; removes exactly those files, folders, shortcuts, offers and its entry in
; "Apps & features".
; Setup options: /S silent; /D=<folder> (last) the install folder; /DESKTOP
; with /S also makes the desktop shortcut (the silent default is without it,
; the dialog's default is with it).
; This file is UTF-8 with a byte-order mark: makensis reads it as UTF-8 then.

Unicode true
; A 64-bit stub: the program is 64-bit, and a 32-bit setup would need the
; 32-bit Wine to be tested on Debian.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "define VERSION (-DVERSION=…)"
!endif
!ifndef SRCDIR
  !error "define SRCDIR, the portable folder (-DSRCDIR=…)"
!endif
!ifndef OUTFILE
  !error "define OUTFILE, the setup program to write (-DOUTFILE=…)"
!endif
!if /FileExists "${SRCDIR}/navrik.exe"
!else
  !error "${SRCDIR} holds no navrik.exe"
!endif

!define APP_NAME "NAVRIK 지적도 GPX 추출기"
!define APP_EXE "navrik.exe"
!define PUBLISHER "NAVRIK"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NAVRIK"
!define SHORTCUT "${APP_NAME}.lnk"
; "연결 프로그램" (Open with) for maps: a ProgID of our own, named in the .shp and .zip
; types' OpenWithProgids lists. The types' default program stays whatever it was.
!define PROGID "NAVRIK.CadastralMap"
!define CLASSES "Software\Classes"

; The exact lists of files and folders, made from the portable folder now
; (makensis works in this file's folder).
!tempfile NAVRIK_LISTS
!system 'bash ./nsis_lists.sh "${SRCDIR}" "${NAVRIK_LISTS}.d" "${VERSION}"' = 0
!include "${NAVRIK_LISTS}.d/defines.nsh"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\NAVRIK"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${NAVRIK_VI_VERSION}"
VIFileVersion "${NAVRIK_VI_VERSION}"
VIAddVersionKey /LANG=1042 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "FileDescription" "${APP_NAME} 설치 프로그램"
VIAddVersionKey /LANG=1042 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1042 "LegalCopyright" "${PUBLISHER}"

!if /FileExists "${SRCDIR}/navrik.ico"
  !define MUI_ICON "${SRCDIR}/navrik.ico"
  !define MUI_UNICON "${SRCDIR}/navrik.ico"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "${APP_NAME} 실행"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"
; Korean.nlf asks for Gulim, which a Windows set up for another language may
; lack; Malgun Gothic comes with every Windows since Vista.
SetFont /LANG=${LANG_KOREAN} "Malgun Gothic" 9

; Offered under "연결 프로그램" for a map type; its own default is left alone.
!macro OFFER_FOR TYPE
  WriteRegStr HKLM "${CLASSES}\${TYPE}\OpenWithProgids" "${PROGID}" ""
!macroend
; Deletes a key of HKLM only when it holds nothing at all: no subkey and no value, not
; even a default one. (DeleteRegKey /ifempty looks at subkeys only, and so does Wine's
; SHDeleteEmptyKey.)
!macro DELETE_KEY_IF_EMPTY KEY
  ; KEY_READ in the 64-bit view
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${KEY}", i 0, i 0x20119, *p .R5) i .R6'
  ${If} $R6 = 0
    System::Call 'advapi32::RegQueryInfoKeyW(p R5, p 0, p 0, p 0, *i .R7, p 0, p 0, *i .R8, p 0, p 0, p 0, p 0) i .R6'
    System::Call 'advapi32::RegCloseKey(p R5)'
    ${If} $R6 = 0
    ${AndIf} $R7 = 0
    ${AndIf} $R8 = 0
      DeleteRegKey HKLM "${KEY}"
    ${EndIf}
  ${EndIf}
!macroend
; Takes the offer back; a key left empty by that goes too, any other program's stay.
!macro WITHDRAW_FROM TYPE
  DeleteRegValue HKLM "${CLASSES}\${TYPE}\OpenWithProgids" "${PROGID}"
  !insertmacro DELETE_KEY_IF_EMPTY "${CLASSES}\${TYPE}\OpenWithProgids"
  !insertmacro DELETE_KEY_IF_EMPTY "${CLASSES}\${TYPE}"
!macroend
; Explorer reads the associations anew.
!macro ASSOCIATIONS_CHANGED
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; A running copy keeps its files open: say so instead of leaving a half
; replaced or half removed folder.
!macro REFUSE_WHILE_RUNNING DIR
  ${If} ${FileExists} "${DIR}\${APP_EXE}"
    ClearErrors
    FileOpen $R9 "${DIR}\${APP_EXE}" a
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "${APP_NAME}이(가) 실행 중입니다. 프로그램을 닫은 뒤 다시 시도하세요." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    FileClose $R9
  ${EndIf}
!macroend

Section "!${APP_NAME}" SEC_PROGRAM
  SectionIn RO
  SetShellVarContext all

  ; An earlier version is removed by its own uninstaller first, so that files
  ; it had and this one has not do not stay behind.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    !insertmacro REFUSE_WHILE_RUNNING "$0"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
  !insertmacro REFUSE_WHILE_RUNNING "$INSTDIR"

  !include "${NAVRIK_LISTS}.d/install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0 \
    SW_SHOWNORMAL "" "${APP_NAME}"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${NAVRIK_INSTALLED_KB}

  ; The program opens the map it is started with (a double click, "연결 프로그램").
  WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "${APP_NAME}"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
  !insertmacro OFFER_FOR ".shp"
  !insertmacro OFFER_FOR ".zip"
  !insertmacro ASSOCIATIONS_CHANGED
SectionEnd

Section "바탕 화면 바로 가기" SEC_DESKTOP
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0 \
    SW_SHOWNORMAL "" "${APP_NAME}"
SectionEnd

Function .onInit
  SetRegView 64
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DESKTOP" $1
    ${If} ${Errors}
      SectionSetFlags ${SEC_DESKTOP} 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; The setup runs elevated; started through the shell the program runs as the
; signed-in user instead.
Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${APP_EXE}"'
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro REFUSE_WHILE_RUNNING "$INSTDIR"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  !include "${NAVRIK_LISTS}.d/uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
  !insertmacro WITHDRAW_FROM ".shp"
  !insertmacro WITHDRAW_FROM ".zip"
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  !insertmacro ASSOCIATIONS_CHANGED
SectionEnd

!delfile "${NAVRIK_LISTS}.d/install.nsh"
!delfile "${NAVRIK_LISTS}.d/uninstall.nsh"
!delfile "${NAVRIK_LISTS}.d/defines.nsh"
!delfile "${NAVRIK_LISTS}"
!system 'rmdir "${NAVRIK_LISTS}.d"'
