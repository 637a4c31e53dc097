; The launcher's own per-user setup program. Built by CMake (SetupProgram.cmake), which defines:
;   VERSION        the launcher's version, e.g. 0.1.0
;   OUT_FILE       the setup program to write
;   PROGRAM        the launcher executable
;   RUNTIME_LIST   an .nsh file with one `File` line per file that must sit beside the program,
;                  and UNINSTALL_LIST with the matching `Delete` lines
;   ICON           the application icon (.ico)
;   COMPRESSOR     optional: the SetCompressor arguments (default: solid LZMA)
;   SIGN_SCRIPT    optional: a shell script that signs the file it is given in place; the setup
;                  and the uninstaller it writes are then signed
;
; It installs without elevation into %LOCALAPPDATA%\Programs\Velmora Launcher, adds a Start-menu
; shortcut and the uninstall entry tech.velmora.launcher under HKCU. Started by the launcher's
; self-update (from the launcher's downloads folder) or over a running copy, it waits up to 15 s
; for that copy to end, installs, and starts the new launcher, silent (/S) or not; an interactive
; first install starts it too. The uninstaller removes the program files, the shortcut and the
; entry; it never touches the launcher's data folder, where the user's installed products live.

Unicode true
Target amd64-unicode
; What users download is as small as LZMA makes it; the test setups pass a faster compressor.
!ifndef COMPRESSOR
    !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
!ifdef SIGN_SCRIPT
    !finalize 'sh "${SIGN_SCRIPT}" "%1"'
    !uninstfinalize 'sh "${SIGN_SCRIPT}" "%1"'
!endif
RequestExecutionLevel user
ManifestSupportedOS all
; Windows draws the setup's pages at the screen's own scale instead of blurring a 96 DPI bitmap.
ManifestDPIAware true

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define APP_NAME "Velmora Launcher"
!define APP_ID "tech.velmora.launcher"
!define PUBLISHER "Velmora"
!define PROGRAM_FILE "velmora-launcher.exe"
!define ICON_FILE "velmora-launcher.ico"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; How long to wait for a running launcher to end: 30 pauses of half a second, 15 s. NSIS has no
; clock without plugins (which exist only for 32-bit setups), so the wait counts pauses; long
; pauses keep the time each check takes small beside them.
!define WAIT_STEPS 30
!define WAIT_PAUSE_MS 500

Name "${APP_NAME}"
OutFile "${OUT_FILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
BrandingText "${APP_NAME} ${VERSION}"
; The progress page closes by itself: the self-update starts setup without arguments and nobody
; is there to press Close.
AutoCloseWindow true
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${APP_NAME} setup"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 when setup should start the launcher once it is done: it was started by the launcher's
; self-update, it replaced a copy that was running, or a person ran it (not silent).
Var StartWhenDone

Function .onInit
    SetShellVarContext current
    SetRegView 64
    StrCpy $StartWhenDone 1
    ${If} ${Silent}
        StrCpy $StartWhenDone 0
    ${EndIf}
    ; The self-update runs the setup it downloaded from the launcher's data folder.
    ReadEnvStr $0 LOCALAPPDATA
    ${If} $0 != ""
    ${AndIf} $EXEDIR == "$0\Velmora\Launcher\downloads"
        StrCpy $StartWhenDone 1
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

; Sets $0 to 1 when $1 names a file that exists and cannot be opened for writing (a running
; program keeps its file that way), else to 0.
!macro IS_FILE_IN_USE UN
Function ${UN}is_file_in_use
    StrCpy $0 0
    IfFileExists "$1" 0 done
    ClearErrors
    FileOpen $2 "$1" a
    ${If} ${Errors}
        StrCpy $0 1
    ${Else}
        FileClose $2
    ${EndIf}
    done:
FunctionEnd
!macroend
!insertmacro IS_FILE_IN_USE ""
!insertmacro IS_FILE_IN_USE "un."

; Waits about 15 s at most for the installed program file to become replaceable. Sets $0 to 0 when it
; is, 1 when it is still in use. A wait means a copy was running: it is started again at the end.
Function wait_for_program
    StrCpy $1 "$INSTDIR\${PROGRAM_FILE}"
    StrCpy $3 0
    ${Do}
        Call is_file_in_use
        ${If} $0 == 0
            Return
        ${EndIf}
        StrCpy $StartWhenDone 1
        ${If} $3 >= ${WAIT_STEPS}
            Return
        ${EndIf}
        ${If} $3 == 0
            DetailPrint "Waiting for ${APP_NAME} to close..."
        ${EndIf}
        Sleep ${WAIT_PAUSE_MS}
        IntOp $3 $3 + 1
    ${Loop}
FunctionEnd

; Sets $0 to 1 when setup can create and write files in $INSTDIR, else 0. Nothing is left behind.
Function can_write_install_folder
    StrCpy $0 0
    ClearErrors
    CreateDirectory "$INSTDIR"
    IfErrors done
    StrCpy $1 "$INSTDIR\velmora-setup-write-test.tmp"
    ClearErrors
    FileOpen $2 "$1" w
    IfErrors done
    FileWrite $2 "setup"
    FileClose $2
    Delete "$1"
    StrCpy $0 1
    done:
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"

    Call can_write_install_folder
    ${If} $0 == 0
        MessageBox MB_OK|MB_ICONSTOP "Setup cannot write to the folder $INSTDIR, so ${APP_NAME} was not installed. Check that the folder and the disk are writable, then run setup again." /SD IDOK
        SetErrorLevel 5
        Quit
    ${EndIf}

    Call wait_for_program
    ${If} $0 == 1
        MessageBox MB_OK|MB_ICONSTOP "${APP_NAME} is still running, so it could not be updated. Close it, then run setup again." /SD IDOK
        SetErrorLevel 32
        Quit
    ${EndIf}

    ClearErrors
    SetOverwrite on
    File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
    File "/oname=${ICON_FILE}" "${ICON}"
    !include "${RUNTIME_LIST}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "Setup could not write the files of ${APP_NAME} into $INSTDIR. Close ${APP_NAME} and check that the disk is not full, then run setup again." /SD IDOK
        SetErrorLevel 5
        Quit
    ${EndIf}

    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${PROGRAM_FILE}" "" \
        "$INSTDIR\${ICON_FILE}" 0 SW_SHOWNORMAL "" "${APP_NAME}"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_FILE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

    ${If} $StartWhenDone == 1
        Exec '"$INSTDIR\${PROGRAM_FILE}"'
    ${EndIf}
SectionEnd

Section "Uninstall"
    StrCpy $1 "$INSTDIR\${PROGRAM_FILE}"
    Call un.is_file_in_use
    ${If} $0 == 1
        MessageBox MB_OK|MB_ICONSTOP "${APP_NAME} is running. Close it, then uninstall again." /SD IDOK
        SetErrorLevel 32
        Quit
    ${EndIf}
    Delete "$INSTDIR\${PROGRAM_FILE}"
    Delete "$INSTDIR\${ICON_FILE}"
    !include "${UNINSTALL_LIST}"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only an empty folder is removed: whatever else the user put there stays.
    RMDir "$INSTDIR"
SectionEnd
