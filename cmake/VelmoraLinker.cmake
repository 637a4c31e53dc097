# The test builds link with LLD when it is installed. They are some forty executables over the
# same static libraries, and with GNU ld linking was most of a warm build: one Windows suite took
# 55 s of processor time to link with ld and under 1 s with lld (a Linux suite 3.8 s and 1 s).
# Shipped builds (the release presets) keep the toolchain's own linker.
option(VELMORA_LINK_WITH_LLD "Link with LLD when it is installed (test and fuzz builds)" OFF)

if(VELMORA_LINK_WITH_LLD)
    include(CheckLinkerFlag)
    if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Debian's mingw-w64 GCC takes -fuse-ld=lld only as a program named after its own linker
        # plus ".lld" (scripts/setup registers that name with update-alternatives).
        set(velmora_lld_found FALSE)
        if(EXISTS "${CMAKE_LINKER}.lld")
            set(velmora_lld_found TRUE)
        endif()
    else()
        find_program(VELMORA_LLD ld.lld)
        set(velmora_lld_found "${VELMORA_LLD}")
    endif()
    if(velmora_lld_found)
        check_linker_flag(CXX "-fuse-ld=lld" VELMORA_LLD_WORKS)
    endif()
    if(velmora_lld_found AND VELMORA_LLD_WORKS)
        add_link_options(-fuse-ld=lld)
        message(STATUS "Linking with LLD")
    else()
        message(STATUS "Linking with the toolchain's linker: LLD is not installed (scripts/setup installs it)")
    endif()
endif()
