# Authenticode signing of what the Windows build ships, with osslsigncode (Debian package
# osslsigncode). Given a certificate (PEM, the chain up to the root allowed) and its private key,
# as files named by CMake settings or the environment variables of the same names (never
# committed), the launcher program, the setup program and the uninstaller it writes are signed.
# A time-stamp server is asked only when one is set: the tests have no network. Without a
# certificate the build makes unsigned files and says so.

set(VELMORA_SIGN_CERT "$ENV{VELMORA_SIGN_CERT}" CACHE FILEPATH
    "Code-signing certificate (PEM); empty: the Windows programs are not signed")
set(VELMORA_SIGN_KEY "$ENV{VELMORA_SIGN_KEY}" CACHE FILEPATH "The certificate's private key (PEM)")
set(VELMORA_SIGN_TIMESTAMP_URL "$ENV{VELMORA_SIGN_TIMESTAMP_URL}" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no timestamp")

set(VELMORA_SIGN_SCRIPT "")
if(WIN32)
    if(VELMORA_SIGN_CERT OR VELMORA_SIGN_KEY)
        foreach(file IN ITEMS "${VELMORA_SIGN_CERT}" "${VELMORA_SIGN_KEY}")
            if(NOT EXISTS "${file}")
                message(FATAL_ERROR "Code signing needs both VELMORA_SIGN_CERT and "
                                    "VELMORA_SIGN_KEY; \"${file}\" is not a file.")
            endif()
        endforeach()
        find_program(VELMORA_OSSLSIGNCODE osslsigncode REQUIRED)
        set(VELMORA_SIGN_SCRIPT "${CMAKE_BINARY_DIR}/sign-file.sh")
        execute_process(
            COMMAND "${CMAKE_COMMAND}" "-DOUT=${VELMORA_SIGN_SCRIPT}"
                    "-DOSSLSIGNCODE=${VELMORA_OSSLSIGNCODE}" "-DCERT=${VELMORA_SIGN_CERT}"
                    "-DKEY=${VELMORA_SIGN_KEY}" "-DTIMESTAMP_URL=${VELMORA_SIGN_TIMESTAMP_URL}"
                    -P "${CMAKE_CURRENT_LIST_DIR}/write_sign_script.cmake"
            COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS "Code signing: with ${VELMORA_SIGN_CERT}")
    else()
        message(STATUS "Code signing: no certificate (VELMORA_SIGN_CERT, VELMORA_SIGN_KEY), "
                       "so the launcher and its setup are made unsigned")
    endif()
endif()

# velmora_sign(TARGET): signs the executable after it is linked (and stripped, when it is shipped
# stripped: call this after velmora_ship).
function(velmora_sign target)
    if(VELMORA_SIGN_SCRIPT)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND sh "${VELMORA_SIGN_SCRIPT}" "$<TARGET_FILE:${target}>"
            COMMENT "Signing ${target}"
            VERBATIM)
    endif()
endfunction()
