; Setup program for Quillet and Fendrel, built with NSIS (makensis) by
; packaging/build_packages.sh, which passes:
;   /DSOURCE_DIR=...       the source tree (for the icon)
;   /DBIN_DIR=...          folder holding quillet.exe, fendrel.exe, quilletc.exe, fendrelc.exe, lame.exe and lame-license.txt,
;                          sourcedec.exe, libmpg123-0.dll, FFmpeg's DLLs and the decoder libraries' licences
;   /DREADME=...           the readme text file
;   /DOUT_FILE=...         the setup program to write
;   /DQUILLET_VERSION=...  the versions as the window captions show them
;   /DFENDREL_VERSION=...
;   /DPRODUCT_VERSION=...  four numbers, for the setup program's own version information
;
; A per-user installation: no administrator rights, files under
; %LOCALAPPDATA%\Programs\Kelvarin, shortcuts in the user's Start menu, an entry
; in Apps & Features under HKCU. The uninstaller also removes what the programs
; themselves leave in the user's registry and beside the executables.

; 64-bit like the programs it installs (so it also runs under a 64-bit-only Wine).
Target amd64-unicode
!include FileFunc.nsh
!include LogicLib.nsh
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Quillet and Fendrel"
!define COMPANY "Kelvarin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KelvarinQuilletFendrel"
!define START_MENU_FOLDER "$SMPROGRAMS\Kelvarin"

Name "${PRODUCT}"
Caption "${PRODUCT} Setup"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Kelvarin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${SOURCE_DIR}/programs/quillet/quillet.ico"
UninstallIcon "${SOURCE_DIR}/programs/quillet/quillet.ico"
BrandingText "${COMPANY}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "Quillet ${QUILLET_VERSION}, Fendrel ${FENDREL_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The decoder's files, as packaging/build_packages.sh lists them: each given
; to COMMAND (File or Delete) behind the folder PREFIX.
!macro DecoderFiles COMMAND PREFIX
  ${COMMAND} "${PREFIX}sourcedec.exe"
  ${COMMAND} "${PREFIX}libmpg123-0.dll"
  ${COMMAND} "${PREFIX}libogg-license.txt"
  ${COMMAND} "${PREFIX}libflac-license.txt"
  ${COMMAND} "${PREFIX}libvorbis-license.txt"
  ${COMMAND} "${PREFIX}opus-license.txt"
  ${COMMAND} "${PREFIX}opusfile-license.txt"
  ${COMMAND} "${PREFIX}libmpg123-license.txt"
  ${COMMAND} "${PREFIX}libebur128-license.txt"
  ${COMMAND} "${PREFIX}avformat-59.dll"
  ${COMMAND} "${PREFIX}avcodec-59.dll"
  ${COMMAND} "${PREFIX}avutil-57.dll"
  ${COMMAND} "${PREFIX}swresample-4.dll"
  ${COMMAND} "${PREFIX}ffmpeg-license.txt"
!macroend

Section "Programs"
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}/quillet.exe"
  File "${BIN_DIR}/fendrel.exe"
  ; The console programs: the same batch without a window.
  File "${BIN_DIR}/quilletc.exe"
  File "${BIN_DIR}/fendrelc.exe"
  ; The LAME encoder that quillet finds beside itself, with its licence.
  File "${BIN_DIR}/lame.exe"
  File "${BIN_DIR}/lame-license.txt"
  ; The decoder the programs run for compressed sources, its mpg123 and
  ; FFmpeg libraries and the licences of its libraries.
  !insertmacro DecoderFiles File "${BIN_DIR}/"
  File "/oname=readme.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_MENU_FOLDER}"
  CreateShortcut "${START_MENU_FOLDER}\Quillet.lnk" "$INSTDIR\quillet.exe" "" "$INSTDIR\quillet.exe" 0
  CreateShortcut "${START_MENU_FOLDER}\Fendrel.lnk" "$INSTDIR\fendrel.exe" "" "$INSTDIR\fendrel.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUILLET_VERSION} / ${FENDREL_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Size in kilobytes, for Apps & Features.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; ---- Uninstall -------------------------------------------------------------

; Deletes the verb key Software\Classes\<root>\shell\<verb> (with its command and
; ddeexec subkeys) in the user's classes and, where the rights allow, in the
; machine's. Only the key named after the verb goes; <root>\shell stays. An
; empty root stands for the classes root itself.
!macro RemoveVerbUnder root verb
  DeleteRegKey HKCU "Software\Classes\${root}shell\${verb}"
  DeleteRegKey HKLM "Software\Classes\${root}shell\${verb}"
  ClearErrors
!macroend

; The verb under an extension's file class (the extension key's default value,
; in the merged view or else in the user's classes), and under the extension key
; and its SystemFileAssociations key, where a program may put it when the
; extension has no class.
!macro RemoveVerbForExtension extension verb
  ReadRegStr $0 HKCR "${extension}" ""
  ${If} $0 == ""
    ReadRegStr $0 HKCU "Software\Classes\${extension}" ""
  ${EndIf}
  ${If} $0 != ""
    !insertmacro RemoveVerbUnder "$0\" "${verb}"
  ${EndIf}
  !insertmacro RemoveVerbUnder "${extension}\" "${verb}"
  !insertmacro RemoveVerbUnder "SystemFileAssociations\${extension}\" "${verb}"
!macroend

; One program's shell verb, from every place it can have been written.
!macro RemoveShellVerb verb
  !insertmacro RemoveVerbForExtension ".wav" "${verb}"
  !insertmacro RemoveVerbForExtension ".aif" "${verb}"
  !insertmacro RemoveVerbForExtension ".aiff" "${verb}"
  !insertmacro RemoveVerbForExtension ".flac" "${verb}"
  !insertmacro RemoveVerbForExtension ".ogg" "${verb}"
  !insertmacro RemoveVerbForExtension ".oga" "${verb}"
  !insertmacro RemoveVerbForExtension ".opus" "${verb}"
  !insertmacro RemoveVerbForExtension ".mp3" "${verb}"
  !insertmacro RemoveVerbUnder "Directory\" "${verb}"
  !insertmacro RemoveVerbUnder "Drive\" "${verb}"
  ; Where an extension without file class leaves it.
  !insertmacro RemoveVerbUnder "" "${verb}"
!macroend

; Jumps to in_use when the program is running: Windows keeps a running
; executable from being opened for writing.
!macro AbortIfRunning program
  ${If} ${FileExists} "$INSTDIR\${program}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${program}" a
    IfErrors in_use
    FileClose $0
  ${EndIf}
!macroend

Section "Uninstall"
  ; A running program would save its settings again when it closes, after they
  ; are gone, and its executable could not be deleted.
  retry:
    !insertmacro AbortIfRunning "quillet.exe"
    !insertmacro AbortIfRunning "fendrel.exe"
    Goto not_running
  in_use:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Quillet or Fendrel is still running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
    Abort "Quillet or Fendrel is still running."
  not_running:

  !insertmacro RemoveShellVerb "Lame it"
  !insertmacro RemoveShellVerb "Blade it"

  ; The settings the programs stored, and the Kelvarin key once nothing else is in it.
  DeleteRegKey HKCU "Software\Kelvarin\Quillet"
  DeleteRegKey HKCU "Software\Kelvarin\Fendrel"
  DeleteRegKey /ifempty HKCU "Software\Kelvarin"

  Delete "${START_MENU_FOLDER}\Quillet.lnk"
  Delete "${START_MENU_FOLDER}\Fendrel.lnk"
  RMDir "${START_MENU_FOLDER}"

  Delete "$INSTDIR\quillet.exe"
  Delete "$INSTDIR\fendrel.exe"
  Delete "$INSTDIR\quilletc.exe"
  Delete "$INSTDIR\fendrelc.exe"
  Delete "$INSTDIR\lame.exe"
  Delete "$INSTDIR\lame-license.txt"
  !insertmacro DecoderFiles Delete "$INSTDIR\"
  ; The unfinished job lists the programs keep beside themselves.
  Delete "$INSTDIR\quillet.dat"
  Delete "$INSTDIR\fendrel.dat"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
