; The MirScript installer (makensis from scripts/package-windows.sh, which passes VERSION, STAGE: the
; installed tree, and OUTFILE). Programs go to bin\ and the data files to share\mirscript\, never
; beside mirscript.exe: by the base-folder rule that makes the copy an installed one, whose settings
; live in %APPDATA%\MirScript.
; 64-bit, as the programs are (a 64-bit-only wine or Windows runs it too).
Target amd64-unicode
!include "MUI2.nsh"

Name "MirScript"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\MirScript"
InstallDirRegKey HKLM "Software\MirScript" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MirScript"
!define PROGID "MirScript.Script"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "MirScript"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\MirScript" "InstallDir" "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\MirScript.lnk" "$INSTDIR\bin\mirscript.exe"

  ; Offered under "Open with" for .txt files, without taking the type over.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "传奇脚本"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\bin\mirscript.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\bin\mirscript.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.txt\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "Software\Classes\Applications\mirscript.exe\shell\open\command" "" '"$INSTDIR\bin\mirscript.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\Applications\mirscript.exe\SupportedTypes" ".txt" ""

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "MirScript"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "MirScript"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\mirscript.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The user's settings in %APPDATA%\MirScript stay: they are the user's, not the program's.
Section "Uninstall"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\share"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\MirScript.lnk"
  DeleteRegValue HKLM "Software\Classes\.txt\OpenWithProgids" "${PROGID}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "Software\Classes\Applications\mirscript.exe"
  DeleteRegKey HKLM "Software\MirScript"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
