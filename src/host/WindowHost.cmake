# The window host of the platform, and the page's files compiled into the program.
#
# Linux: GTK 3 + WebKitGTK 4.1, always. Windows: the WebView2 host, built against the SDK that
# scripts/setup restores from NuGet (cmake/VelmoraWebView2Sdk.cmake). VELMORA_WEBVIEW2 is AUTO by
# default: the host is built when the SDK is there, and a machine without the .NET client gets an
# executable that says it has no window host (configure says why). ON makes the SDK required.
# The single-instance hand-off is Win32 only and is built and tested in every Windows build.

# Automation lets a WebDriver server drive the window. Test builds only: the release preset
# builds no tests, so what users run can never be driven.
option(VELMORA_AUTOMATION "Let WebDriver drive the window (test builds only)" ${VELMORA_BUILD_TESTS})
set(VELMORA_WEBVIEW2 AUTO CACHE STRING "Build the WebView2 window host: ON, OFF or AUTO (when the SDK is there)")
set_property(CACHE VELMORA_WEBVIEW2 PROPERTY STRINGS AUTO ON OFF)

# velmora_embed_page(target [folder]): builds the page (ui/ when it exists, else the stand-in
# page), compresses every file with Brotli and compiles the table into `target`. A folder given
# as second argument is embedded as it is instead (the start-up benchmark's floor page).
function(velmora_embed_page target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    find_program(VELMORA_BROTLI brotli REQUIRED)
    set(ui_dir "${PROJECT_SOURCE_DIR}/ui")
    # Spelled out: the function is also called from other folders, which do not see this one's
    # variables.
    set(host_dir "${PROJECT_SOURCE_DIR}/src/host")
    if(ARGC GREATER 1)
        set(page_dir "${ARGV1}")
        file(GLOB page_inputs CONFIGURE_DEPENDS "${page_dir}/*")
    elseif(EXISTS "${ui_dir}/package.json")
        # Vite straight from the page's packages (scripts/setup installs them), writing into
        # this build folder so that several build folders never race on ui/dist.
        set(vite "${ui_dir}/node_modules/.bin/vite")
        if(NOT EXISTS "${vite}")
            message(FATAL_ERROR "The page's packages are missing: run scripts/setup (npm ci in ui/).")
        endif()
        set(page_dir "${CMAKE_BINARY_DIR}/ui-dist")
        file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS "${ui_dir}/src/*" "${ui_dir}/public/*")
        list(APPEND page_sources "${ui_dir}/index.html" "${ui_dir}/package-lock.json"
             "${ui_dir}/vite.config.ts")
        list(FILTER page_sources EXCLUDE REGEX "\\.test\\.")
        set(page_stamp "${CMAKE_BINARY_DIR}/ui-dist.stamp")
        # The page names the platform it was built for; a changed setting rebuilds it.
        set(page_platform "${CMAKE_BINARY_DIR}/ui-platform.txt")
        file(CONFIGURE OUTPUT "${page_platform}" CONTENT "${VELMORA_PLATFORM_NAME}\n")
        list(APPEND page_sources "${page_platform}")
        add_custom_command(
            OUTPUT "${page_stamp}"
            COMMAND "${CMAKE_COMMAND}" -E env "VITE_VELMORA_PLATFORM=${VELMORA_PLATFORM_NAME}"
                    "${vite}" build --logLevel warn --outDir "${page_dir}" --emptyOutDir
            COMMAND "${CMAKE_COMMAND}" -E touch "${page_stamp}"
            WORKING_DIRECTORY "${ui_dir}"
            DEPENDS ${page_sources}
            COMMENT "Building the page"
            VERBATIM)
        set(page_inputs "${page_stamp}")
    else()
        set(page_dir "${host_dir}/placeholder")
        file(GLOB page_inputs CONFIGURE_DEPENDS "${page_dir}/*")
    endif()
    if(ARGC EQUAL 1)
        # Tests compare what the launcher serves with these files.
        set(VELMORA_PAGE_DIR "${page_dir}" CACHE INTERNAL "The page's built files")
    endif()
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/embedded_assets_data.cpp")
    add_custom_command(
        OUTPUT "${generated}"
        COMMAND Python3::Interpreter "${host_dir}/embed_assets.py" "${page_dir}"
                "${generated}" "${VELMORA_BROTLI}"
        DEPENDS ${page_inputs} "${host_dir}/embed_assets.py"
        COMMENT "Compressing the page's files"
        VERBATIM)
    target_sources(${target} PRIVATE "${generated}" "${host_dir}/embedded_assets.cpp")
    velmora_brotli_decoder(brotli_decoder)
    target_link_libraries(${target} PRIVATE ${brotli_decoder})
endfunction()

include(VelmoraBrotliDecoder)

if(WIN32)
    target_sources(velmora_host PRIVATE host/single_instance_win.cpp host/dpi_win.cpp)
    target_link_libraries(velmora_host PUBLIC user32 shell32)
    set(velmora_with_webview2 OFF)
    if(NOT VELMORA_WEBVIEW2 STREQUAL "OFF")
        include(VelmoraWebView2Sdk)
        if(VELMORA_WEBVIEW2_SDK_FOUND)
            set(velmora_with_webview2 ON)
        elseif(VELMORA_WEBVIEW2 STREQUAL "AUTO")
            message(STATUS "Skipping the WebView2 window host: ${VELMORA_WEBVIEW2_SDK_MISSING}")
        else()
            message(FATAL_ERROR "The WebView2 window host cannot be built: ${VELMORA_WEBVIEW2_SDK_MISSING}")
        endif()
    endif()
    set(VELMORA_WITH_WEBVIEW2 ${velmora_with_webview2} CACHE INTERNAL "The WebView2 host is built")
    if(velmora_with_webview2)
        message(STATUS "WebView2 window host with the SDK ${VELMORA_WEBVIEW2_VERSION}")
        target_sources(velmora_host PRIVATE host/host_webview2.cpp host/webview2_loader_win.cpp
                                            host/page_response.cpp host/task_dialog_win.cpp
                                            host/webview2_failure_text_win.cpp)
        velmora_embed_page(velmora_host)
        target_link_libraries(velmora_host PUBLIC velmora::webview2 ole32 shlwapi comctl32 dwmapi)
    else()
        target_sources(velmora_host PRIVATE host/host_unavailable.cpp)
    endif()
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELMORA_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)
    target_sources(velmora_host PRIVATE host/host_gtk.cpp host/page_response.cpp
                                        host/tile_painting_gtk.cpp host/engine_folders_gtk.cpp)
    target_link_libraries(velmora_host PUBLIC PkgConfig::VELMORA_WEBKIT)
    if(VELMORA_AUTOMATION)
        target_sources(velmora_host PRIVATE host/host_automation_webdriver.cpp)
    else()
        target_sources(velmora_host PRIVATE host/host_automation_none.cpp)
    endif()
    velmora_embed_page(velmora_host)
endif()
