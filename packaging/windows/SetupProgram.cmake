# The launcher's Windows setup program, made with NSIS (makensis) from the velmora-launcher
# executable, the application icon and the files that must sit beside the program.
#
# VELMORA_RUNTIME_FILES: files the setup installs beside velmora-launcher.exe (for example the
# WebView2 loader DLL of a build that links against it). Paths or generator expressions.

set(VELMORA_RUNTIME_FILES "" CACHE STRING
    "Files installed beside velmora-launcher.exe by the setup program (a list)")
find_program(VELMORA_MAKENSIS makensis REQUIRED)

set(VELMORA_SETUP_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/velmora-launcher.nsi" CACHE INTERNAL
    "The setup program's NSIS script")

# velmora_setup_runtime_files(OUT): the files installed beside the program: VELMORA_RUNTIME_FILES
# and, in a build with the WebView2 host, its loader, which the host opens from beside the program
# (the build copies it there after linking the program).
function(velmora_setup_runtime_files out)
    set(files ${VELMORA_RUNTIME_FILES})
    if(VELMORA_WITH_WEBVIEW2)
        list(APPEND files "$<TARGET_FILE_DIR:velmora-launcher>/WebView2Loader.dll")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# velmora_add_setup(TARGET VERSION OUTPUT [PROGRAM FILE] [FAST]): a target that writes the setup
# program OUTPUT for launcher version VERSION, installing FILE (default: the velmora-launcher
# executable) as the program. The real setup is made with the project's version; tests make
# newer ones, and one whose program is a probe that records being started. FAST compresses
# with zlib, which takes a fraction of LZMA's time: for setups that only tests run.
function(velmora_add_setup target version output)
    cmake_parse_arguments(arg "FAST" "PROGRAM" "" ${ARGN})
    set(compressor)
    if(arg_FAST)
        set(compressor "-DCOMPRESSOR=zlib")
    endif()
    # With a certificate (VelmoraCodeSigning.cmake) the setup and its uninstaller are signed.
    set(signing)
    if(VELMORA_SIGN_SCRIPT)
        set(signing "-DSIGN_SCRIPT=${VELMORA_SIGN_SCRIPT}")
    endif()
    if(NOT arg_PROGRAM)
        set(arg_PROGRAM "$<TARGET_FILE:velmora-launcher>")
    endif()
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    # One File / Delete line per runtime file; generated at build time, as the list may name
    # other targets' files.
    set(install_lines "")
    set(uninstall_lines "")
    velmora_setup_runtime_files(runtime_files)
    foreach(file IN LISTS runtime_files)
        string(APPEND install_lines "File \"${file}\"\n")
        string(APPEND uninstall_lines
               "Delete \"$INSTDIR\\$<PATH:GET_FILENAME,${file}>\"\n")
    endforeach()
    file(GENERATE OUTPUT "${work}/runtime-files.nsh" CONTENT "${install_lines}")
    file(GENERATE OUTPUT "${work}/runtime-uninstall.nsh" CONTENT "${uninstall_lines}")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${VELMORA_MAKENSIS}" -V2 -NOCD
                "-DVERSION=${version}" ${compressor} ${signing}
                "-DOUT_FILE=${output}"
                "-DPROGRAM=${arg_PROGRAM}"
                "-DICON=${PROJECT_SOURCE_DIR}/icons/velmora-launcher.ico"
                "-DRUNTIME_LIST=${work}/runtime-files.nsh"
                "-DUNINSTALL_LIST=${work}/runtime-uninstall.nsh"
                "${VELMORA_SETUP_SCRIPT}"
        DEPENDS velmora-launcher "${arg_PROGRAM}" "${VELMORA_SETUP_SCRIPT}" ${VELMORA_RUNTIME_FILES}
                "${PROJECT_SOURCE_DIR}/icons/velmora-launcher.ico"
                "${work}/runtime-files.nsh" "${work}/runtime-uninstall.nsh"
        COMMENT "Making the setup program ${output}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()

set(VELMORA_SETUP_PROGRAM
    "${CMAKE_BINARY_DIR}/velmora-launcher-${PROJECT_VERSION}-setup.exe" CACHE INTERNAL
    "The launcher's setup program")
velmora_add_setup(velmora_setup "${PROJECT_VERSION}" "${VELMORA_SETUP_PROGRAM}")
