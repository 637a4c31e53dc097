# What a release build does to the executables it ships. With VELMORA_SPLIT_DEBUG_INFO (the
# mingw-release preset) each shipped executable is stripped, its debug information kept beside it
# as NAME.debug for crash analysis (never shipped; the executable names it in .gnu_debuglink), and
# the build machine's source and build folders are written as relative paths, so no absolute path
# of this machine reaches what users download.

option(VELMORA_SPLIT_DEBUG_INFO
       "Strip shipped executables, keeping their debug information in NAME.debug beside them" OFF)

if(VELMORA_SPLIT_DEBUG_INFO)
    if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
        message(FATAL_ERROR "VELMORA_SPLIT_DEBUG_INFO needs objcopy and strip for the target")
    endif()
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
                        "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()

# velmora_ship(TARGET): marks an executable as shipped.
function(velmora_ship target)
    if(NOT VELMORA_SPLIT_DEBUG_INFO)
        return()
    endif()
    set(program "$<TARGET_FILE:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${program}" "${program}.debug"
        COMMAND "${CMAKE_STRIP}" --strip-all "${program}"
        COMMAND "${CMAKE_OBJCOPY}" "--add-gnu-debuglink=${program}.debug" "${program}"
        COMMENT "Stripping ${target}; its debug information goes to ${target}.debug"
        VERBATIM)
endfunction()
