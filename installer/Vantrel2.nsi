; Setup of Vantrel 2: a per-machine installation into Program Files, Start menu shortcuts,
; an optional desktop shortcut, an uninstall entry, and an uninstaller that takes away
; exactly the files this setup wrote and keeps the user's data unless told otherwise.
;
; The build passes: VERSION, OUTFILE, ICON, LISTS (the folder with the lists that
; payload_list.py makes).
;
; Silent use: "Vantrel2-Setup.exe /S" installs; "uninstall.exe /S" removes the programs and
; keeps the data; "uninstall.exe /S /REMOVEDATA" also removes settings, tables, logs and
; backups. A recycle store that still holds securely deleted files is kept in silent mode:
; only a user who was asked may throw those files away.

; A 64-bit setup for 64-bit programs: it sees the 64-bit Program Files folder and registry
; view natively, and a 32-bit Windows refuses it before it can install anything unusable.
Target amd64-unicode
SetCompressor zlib
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

!define PRODUCT "Vantrel 2"
!define PUBLISHER "Vantrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel 2"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SCHED_RUN_VALUE "Vantrel Scheduler"
!define STARTMENU "$SMPROGRAMS\Vantrel 2"
; The scheduler answers this message with a fixed number; only then is the window ours.
!define SCHED_PRESENCE_MESSAGE 0x8065
!define SCHED_PRESENCE_ANSWER 123456
!define SCHED_CLOSE_COMMAND 106
!define RECYCLE_STORE "Vantrel Recycled"
!define RECYCLE_TABLE "RecoveryFiles.db"

!include "${LISTS}/payload_size.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 Vantrel"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}, the maintenance suite for \
  your PC, with its tray scheduler and help.$\r$\n$\r$\nAn earlier installation is updated in \
  place: your settings, lists and backups stay as they are.$\r$\n$\r$\nClick Next to continue."
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\vtl.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Help.chm"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the help"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_UNCOMPONENTSPAGE_SMALLDESC
!define MUI_UNCOMPONENTSPAGE_TEXT_TOP "The programs, shortcuts and help are always removed. \
  Your settings, lists, logs and backups stay unless you tick the second box."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- Shared by setup and uninstaller ----------------------------------------------------

!macro CLOSE_PROGRAMS un
; The main program must not be running while its files are replaced or removed: it would
; keep them locked, and it writes its settings when it closes.
Function ${un}ClosePrograms
  retry:
    FindWindow $0 "TfrmMain"
    ${If} $0 <> 0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running. Please close it, then click Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 5
      Quit
    ${EndIf}
  ; The scheduler is closed the way its own tray menu closes it, so it saves its state.
  ClearErrors
  ReadINIStr $0 "$INSTDIR\vtsched.ini" "General" "Handle"
  ${If} ${Errors}
  ${OrIf} $0 == ""
  ${OrIf} $0 == "0"
    Return
  ${EndIf}
  System::Call "user32::IsWindow(p r0) i .r1"
  ${If} $1 == 0
    Return
  ${EndIf}
  SendMessage $0 ${SCHED_PRESENCE_MESSAGE} 0 0 $1 /TIMEOUT=3000
  ${If} $1 != ${SCHED_PRESENCE_ANSWER}
    Return
  ${EndIf}
  SendMessage $0 ${WM_COMMAND} ${SCHED_CLOSE_COMMAND} 0 $1 /TIMEOUT=5000
  ${For} $2 1 50
    Sleep 200
    System::Call "user32::IsWindow(p r0) i .r1"
    ${IfThen} $1 == 0 ${|} ${Break} ${|}
  ${Next}
  ; The process ends a moment after its window.
  Sleep 500
FunctionEnd
!macroend
!insertmacro CLOSE_PROGRAMS ""
!insertmacro CLOSE_PROGRAMS "un."

; --- Setup ------------------------------------------------------------------------------

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO
  SetShellVarContext all
  Call ClosePrograms
  ; Only the shipped files are written: "vt.ini", "vtsched.ini" and the tables in Data are
  ; the user's and are never part of the payload, so an update keeps them.
  !include "${LISTS}/install_files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${STARTMENU}"
  CreateShortcut "${STARTMENU}\${PRODUCT}.lnk" "$INSTDIR\vtl.exe" "" "$INSTDIR\vtl.exe" 0
  CreateShortcut "${STARTMENU}\${PRODUCT} Scheduler.lnk" "$INSTDIR\vtlsched.exe" "" \
    "$INSTDIR\vtlsched.exe" 0
  CreateShortcut "${STARTMENU}\${PRODUCT} Help.lnk" "$INSTDIR\Help.chm"
  CreateShortcut "${STARTMENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vtl.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${PAYLOAD_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Desktop shortcut" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\vtl.exe" "" "$INSTDIR\vtl.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, the tray scheduler, the help and the language files."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to ${PRODUCT} on the desktop of every user."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; An update goes where the earlier installation is.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function .onVerifyInstDir
  ; A drive root would mix the program with everything else on the drive, and the
  ; uninstaller's folder removal with it.
  StrLen $0 $INSTDIR
  ${If} $0 <= 3
    Abort
  ${EndIf}
FunctionEnd

; --- Uninstaller ------------------------------------------------------------------------

Var StoresHoldFiles

Section "-un.Program" SecUnProgram
  SetShellVarContext all
  Call un.ClosePrograms
  DeleteRegValue HKCU "${RUN_KEY}" "${SCHED_RUN_VALUE}"

  Delete "${STARTMENU}\${PRODUCT}.lnk"
  Delete "${STARTMENU}\${PRODUCT} Scheduler.lnk"
  Delete "${STARTMENU}\${PRODUCT} Help.lnk"
  Delete "${STARTMENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${STARTMENU}"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  !include "${LISTS}/uninstall_files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Stays when it still holds the user's settings and tables.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Also remove my settings and data" SecUnData
  ; What the programs made beside themselves: named one by one, so nothing else that
  ; happens to share the folder is touched.
  Delete "$INSTDIR\vt.ini"
  Delete "$INSTDIR\vtsched.ini"
  Delete "$INSTDIR\vtsched.log"
  Delete "$INSTDIR\log.txt"
  Delete "$INSTDIR\Data\Vantrel.db"
  Delete "$INSTDIR\Data\Vantrel.db-journal"
  Delete "$INSTDIR\Data\Vantrel.db-wal"
  Delete "$INSTDIR\Data\Vantrel.db-shm"
  RMDir "$INSTDIR\Data"
  RMDir /r "$INSTDIR\Temp"
  RMDir "$INSTDIR"

  StrCpy $0 $INSTDIR 2
  RMDir /r "$0\Vantrel Backups"

  StrCpy $StoresHoldFiles 0
  ${GetDrives} "HDD" "un.CheckRecycleStore"
  ${If} $StoresHoldFiles == 1
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "The recycle store still holds files that you removed with Secure Delete and can \
      restore.$\r$\n$\r$\nDelete these files for good as well?" /SD IDNO IDYES remove_stores
    DetailPrint "Kept the recycle store: it still holds securely deleted files."
    Goto done
  ${EndIf}
  remove_stores:
  ${GetDrives} "HDD" "un.RemoveRecycleStore"
  done:
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "The programs, shortcuts and help files."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnData} "Settings, lists, logs, registry backups, backup archives and the recycle store (you are asked first when it still holds files)."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

; ${GetDrives} callback: $9 is the drive root ("D:\"). A store counts as holding files when
; anything but its table of records is in it.
Function un.CheckRecycleStore
  StrCpy $R0 "$9${RECYCLE_STORE}"
  ${If} ${FileExists} "$R0\*.*"
    FindFirst $R1 $R2 "$R0\*.*"
    ${DoWhile} $R2 != ""
      StrCpy $R3 $R2 16
      ${If} $R2 != "."
      ${AndIf} $R2 != ".."
      ${AndIf} $R3 != "${RECYCLE_TABLE}"
        StrCpy $StoresHoldFiles 1
      ${EndIf}
      FindNext $R1 $R2
    ${Loop}
    FindClose $R1
  ${EndIf}
  Push $0
FunctionEnd

Function un.RemoveRecycleStore
  ${If} ${FileExists} "$9${RECYCLE_STORE}\*.*"
    RMDir /r "$9${RECYCLE_STORE}"
  ${EndIf}
  Push $0
FunctionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecUnData}
  ${EndIf}
FunctionEnd
