# VELMORA_PLATFORM_SUFFIX picks the platform half of a concept: x_win.cpp or x_posix.cpp.
if(WIN32)
    set(VELMORA_PLATFORM_SUFFIX win)
    # Unicode Win32 entry points everywhere, and no min/max macros from windows.h.
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
else()
    set(VELMORA_PLATFORM_SUFFIX posix)
endif()

# velmora_platform_sources(target a b): adds a_<suffix>.cpp and b_<suffix>.cpp to the target's
# private sources (a stem may name a folder: zip/archive_file).
function(velmora_platform_sources target)
    set(files)
    foreach(stem IN LISTS ARGN)
        list(APPEND files "${stem}_${VELMORA_PLATFORM_SUFFIX}.cpp")
    endforeach()
    target_sources(${target} PRIVATE ${files})
endfunction()
