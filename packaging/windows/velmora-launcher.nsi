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
; shortcut and the uninstall entry tech.velmora.launcher under HKCU. Over a running copy, it asks
; that copy's window to close (unless silent: /S only waits) and waits up to 15 s for it to end;
; then it asks the person to close it and offers Retry and Cancel (silent: it fails with status
; 32). Started by the launcher's self-update (from the launcher's downloads folder) or over a
; running copy, it starts the new launcher when done, silent or not; an interactive first install
; starts it too, never with administrator rights. When the WebView2 Runtime the launcher needs is
; missing, it says so with the download address. The uninstaller removes the program files, the
; shortcut and the entry; it never touches the launcher's data folder, where the user's installed
; products live.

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
; How long to wait for a running launcher to end: 30 pauses of half a second, 15 s. The wait
; counts pauses rather than reading a clock; long pauses keep the time each check takes small
; beside them.
!define WAIT_STEPS 30
!define WAIT_PAUSE_MS 500
; The launcher's main window class (src/host/host_webview2.cpp): closing it ends the launcher.
!define LAUNCHER_WINDOW_CLASS "VelmoraLauncherWindow"
!define WM_CLOSE 0x0010
!define TOKEN_QUERY 0x0008
!define TOKEN_ELEVATION_CLASS 20 ; TokenElevation
; The Evergreen WebView2 Runtime's client id, under which it records its version ("pv") per
; machine and per user, and where people get it.
!define WEBVIEW2_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"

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

; Asks a running launcher to close, as its window's close button does. A silent setup only
; waits: nobody is there who chose to end the launcher and what it is doing.
Function ask_launcher_to_close
    ${If} ${Silent}
        Return
    ${EndIf}
    FindWindow $4 "${LAUNCHER_WINDOW_CLASS}"
    ${If} $4 != 0
        System::Call "user32::PostMessageW(p r4, i ${WM_CLOSE}, p 0, p 0)"
    ${EndIf}
FunctionEnd

; Waits for the installed program file to become replaceable: asks a running launcher to close,
; waits about 15 s, then asks the person to close it, with Retry (ask and wait again) and Cancel.
; Sets $0 to 0 when the file is replaceable, 1 when it is still in use after Cancel (or, silent,
; after the wait). A wait means a copy was running: it is started again at the end.
Function wait_for_program
    StrCpy $1 "$INSTDIR\${PROGRAM_FILE}"
    StrCpy $3 0
    ${Do}
        Call is_file_in_use
        ${If} $0 == 0
            Return
        ${EndIf}
        StrCpy $StartWhenDone 1
        ${If} $3 == 0
            DetailPrint "Waiting for ${APP_NAME} to close..."
            Call ask_launcher_to_close
        ${EndIf}
        ${If} $3 >= ${WAIT_STEPS}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APP_NAME} is still running, so setup cannot replace it. Close ${APP_NAME}, then press Retry. Cancel ends setup and leaves ${APP_NAME} as it is." /SD IDCANCEL IDRETRY retry
            Return
            retry:
            StrCpy $3 0
            ${Continue}
        ${EndIf}
        Sleep ${WAIT_PAUSE_MS}
        IntOp $3 $3 + 1
    ${Loop}
FunctionEnd

; Sets $0 to 1 when setup runs with an elevated token (run as administrator), else 0.
Function is_elevated
    StrCpy $0 0
    System::Call "kernel32::GetCurrentProcess() p .r1"
    System::Call "advapi32::OpenProcessToken(p r1, i ${TOKEN_QUERY}, *p .r2) i .r3"
    ${If} $3 == 0
        Return
    ${EndIf}
    System::Call "advapi32::GetTokenInformation(p r2, i ${TOKEN_ELEVATION_CLASS}, *i .r4, i 4, *i .r5) i .r3"
    System::Call "kernel32::CloseHandle(p r2)"
    ${If} $3 != 0
    ${AndIf} $4 != 0
        StrCpy $0 1
    ${EndIf}
FunctionEnd

; Starts the installed launcher at the signed-in user's level. Started from an elevated setup it
; would inherit administrator rights and hand them to every product it starts; Explorer, asked to
; open the program, passes it to the running shell, which starts it with the user's own rights.
Function start_launcher
    Call is_elevated
    ${If} $0 == 1
        Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM_FILE}"'
    ${Else}
        Exec '"$INSTDIR\${PROGRAM_FILE}"'
    ${EndIf}
FunctionEnd

; Sets $0 to 1 when the WebView2 Runtime is installed for the machine (the 64-bit system's
; WOW6432Node key, or the key of a 32-bit system) or for this user, else 0. A version of
; "0.0.0.0" or none means it is not.
!macro WEBVIEW2_VERSION_AT ROOT KEY
    ReadRegStr $1 ${ROOT} "${KEY}" "pv"
    ${If} $1 != ""
    ${AndIf} $1 != "0.0.0.0"
        StrCpy $0 1
    ${EndIf}
!macroend
Function is_webview2_present
    StrCpy $0 0
    !insertmacro WEBVIEW2_VERSION_AT HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT_KEY}"
    !insertmacro WEBVIEW2_VERSION_AT HKLM "SOFTWARE\${WEBVIEW2_CLIENT_KEY}"
    !insertmacro WEBVIEW2_VERSION_AT HKCU "Software\${WEBVIEW2_CLIENT_KEY}"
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

    ; The person who pressed Cancel has read why; a silent setup reports the status alone.
    Call wait_for_program
    ${If} $0 == 1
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

    ; The launcher itself explains a missing runtime when it starts; the setup says it first, so
    ; that whoever installs knows before anything fails.
    Call is_webview2_present
    ${If} $0 == 0
        MessageBox MB_OK|MB_ICONINFORMATION "${APP_NAME} is installed, but it needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Download it from ${WEBVIEW2_DOWNLOAD} and install it, then start ${APP_NAME}." /SD IDOK
    ${EndIf}

    ${If} $StartWhenDone == 1
        Call start_launcher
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
