# The WebView2 SDK for the Windows window host: the pinned version of cmake/webview2/restore.csproj,
# restored by scripts/setup (dotnet restore) into build/nuget. Defines the imported target
# velmora::webview2 (headers as system headers: the SDK's own code does not pass our warnings)
# and VELMORA_WEBVIEW2_LOADER_DLL, the loader the host opens at run time from beside the program.
#
# Sets VELMORA_WEBVIEW2_SDK_FOUND, and VELMORA_WEBVIEW2_SDK_MISSING to the reason when not found.

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/webview2/restore.csproj" velmora_webview2_line
     REGEX "<WebView2Version>")
string(REGEX REPLACE ".*<WebView2Version>(.*)</WebView2Version>.*" "\\1"
       VELMORA_WEBVIEW2_VERSION "${velmora_webview2_line}")
set(VELMORA_WEBVIEW2_SDK
    "${PROJECT_SOURCE_DIR}/build/nuget/microsoft.web.webview2/${VELMORA_WEBVIEW2_VERSION}/build/native"
    CACHE PATH "The WebView2 SDK's build/native folder")

set(VELMORA_WEBVIEW2_SDK_FOUND OFF)
if(NOT EXISTS "${VELMORA_WEBVIEW2_SDK}/include/WebView2.h")
    find_program(velmora_dotnet dotnet)
    if(velmora_dotnet)
        set(VELMORA_WEBVIEW2_SDK_MISSING
            "the WebView2 SDK ${VELMORA_WEBVIEW2_VERSION} is not in ${VELMORA_WEBVIEW2_SDK}: run scripts/setup")
    else()
        set(VELMORA_WEBVIEW2_SDK_MISSING
            "the .NET SDK (dotnet) is not installed, so scripts/setup could not restore the WebView2 SDK")
    endif()
else()
    set(VELMORA_WEBVIEW2_SDK_FOUND ON)
    set(VELMORA_WEBVIEW2_LOADER_DLL "${VELMORA_WEBVIEW2_SDK}/x64/WebView2Loader.dll")
    # The SDK includes "EventToken.h"; mingw-w64 ships it as eventtoken.h, and a case-sensitive
    # file system tells the two apart.
    set(velmora_webview2_shim "${CMAKE_BINARY_DIR}/webview2-shim")
    file(MAKE_DIRECTORY "${velmora_webview2_shim}")
    file(CONFIGURE OUTPUT "${velmora_webview2_shim}/EventToken.h"
         CONTENT "#pragma once\n#include <eventtoken.h>\n")
    if(NOT TARGET velmora::webview2)
        add_library(velmora::webview2 INTERFACE IMPORTED)
        target_include_directories(velmora::webview2 SYSTEM INTERFACE
                                   "${VELMORA_WEBVIEW2_SDK}/include" "${velmora_webview2_shim}")
    endif()
endif()
