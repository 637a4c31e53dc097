# velmora_brotli_decoder(out_target): the Brotli decoder the embedded page is decoded with.
#
# Linux links Debian's libbrotlidec through pkg-config. Debian has no Brotli for mingw, and
# pkg-config is not cross-aware (it would hand the Linux library to the Windows target), so the
# cross build compiles the decoder from Debian's own `brotli` source package, which scripts/setup
# fetches into build/brotli-src, into a static library of this build tree.

set(VELMORA_BROTLI_SOURCE "" CACHE PATH
    "Brotli source tree for cross builds (default: the one scripts/setup fetched under build/)")

function(velmora_brotli_decoder out_target)
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(VELMORA_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
        set(${out_target} PkgConfig::VELMORA_BROTLIDEC PARENT_SCOPE)
        return()
    endif()
    if(TARGET velmora_brotlidec)
        set(${out_target} velmora_brotlidec PARENT_SCOPE)
        return()
    endif()
    set(source "${VELMORA_BROTLI_SOURCE}")
    if(NOT source)
        file(GLOB candidates LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/build/brotli-src/brotli-*")
        list(SORT candidates)
        list(POP_BACK candidates source)
    endif()
    if(NOT source OR NOT EXISTS "${source}/c/dec/decode.c")
        message(FATAL_ERROR
            "Brotli's sources are missing for the Windows build: run scripts/setup (it fetches "
            "Debian's brotli source package into build/brotli-src), or set VELMORA_BROTLI_SOURCE.")
    endif()
    file(GLOB decoder_sources "${source}/c/common/*.c" "${source}/c/dec/*.c")
    add_library(velmora_brotlidec STATIC ${decoder_sources})
    # Not our code: built as its authors build it, and its headers are system headers to us.
    target_include_directories(velmora_brotlidec SYSTEM PUBLIC "${source}/c/include")
    set_target_properties(velmora_brotlidec PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
    message(STATUS "Brotli decoder from ${source}")
    set(${out_target} velmora_brotlidec PARENT_SCOPE)
endfunction()
