; SPDX-License-Identifier: MIT
; The Windows installer: the program into Program Files, a Start menu entry, and an uninstaller
; that Apps and Features lists. Built by makensis with PROGRAM (the program to install), OUTFILE
; and VERSION defined; /S installs and uninstalls silently.
; The installer is built for the program's own architecture: a 64-bit one for the 64-bit program.
!ifdef WIN64
Target amd64-unicode
!else
Target x86-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define NAME "Pruvo ScreenShot"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PruvoScreenShot"

Name "${NAME}"
OutFile "${OUTFILE}"
!ifdef WIN64
InstallDir "$PROGRAMFILES64\${NAME}"
!else
InstallDir "$PROGRAMFILES\${NAME}"
!endif
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; For every user: the Start menu entry is the machine's; the 64-bit installer and uninstaller
; write the 64-bit registry, as the 64-bit program's entry belongs there.
!macro Views
  SetShellVarContext all
  !ifdef WIN64
    SetRegView 64
  !endif
!macroend

Function .onInit
  !insertmacro Views
FunctionEnd

Function un.onInit
  !insertmacro Views
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=pruvo-screenshot.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\pruvo-screenshot.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pruvo-screenshot.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "pruvo.net"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the installer put there goes, and the program's shot folder when it is empty; shots the
; program wrote beside itself stay, and so does the folder that holds them.
Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\pruvo-screenshot.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\ScreenShots"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
