# The public keys release manifests must be signed with (src/net/release_keys.h). Checked here,
# so a mistyped key fails the configuration instead of making every release look forged, and a
# release build without keys (a launcher that trusts any manifest) is made only on request.

# velmora_release_keys_text(KEYS OUT_VAR): KEYS separated by commas or semicolons, blanks around
# a key ignored; OUT_VAR receives them joined by commas. Each key must be the 88-character padded
# base64 of a 65-byte uncompressed P-256 point (it starts with "B", a letter from A to P, and ends
# with "=").
function(velmora_release_keys_text keys out_var)
    string(REPLACE "," ";" entries "${keys}")
    set(kept)
    set(position 0)
    foreach(entry IN LISTS entries)
        string(STRIP "${entry}" entry)
        if(entry STREQUAL "")
            continue()
        endif()
        math(EXPR position "${position} + 1")
        string(LENGTH "${entry}" length)
        # The last character before "=" carries two padding bits, which must be zero.
        if(NOT length EQUAL 88 OR NOT entry MATCHES "^B[A-P][A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
            message(FATAL_ERROR "VELMORA_RELEASE_PUBLIC_KEYS: key ${position} (\"${entry}\") is "
                                "not the base64 of a 65-byte uncompressed P-256 point; "
                                "`velmora-release keygen` prints keys in this form.")
        endif()
        list(APPEND kept "${entry}")
    endforeach()
    list(JOIN kept "," text)
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# velmora_require_release_keys(KEYS_TEXT): prints how many keys the build has and fails a release
# build (CMAKE_BUILD_TYPE Release, RelWithDebInfo or MinSizeRel: what is packaged and shipped)
# without keys unless VELMORA_ALLOW_UNSIGNED_RELEASES says so. Debug builds (tests, fuzzing) may
# go without.
function(velmora_require_release_keys keys_text)
    set(count 0)
    if(NOT keys_text STREQUAL "")
        string(REPLACE "," ";" keys "${keys_text}")
        list(LENGTH keys count)
    endif()
    if(count GREATER 0)
        message(STATUS "Release keys: ${count}; the launcher reads only manifests signed by one")
        return()
    endif()
    if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        if(NOT VELMORA_ALLOW_UNSIGNED_RELEASES)
            message(FATAL_ERROR
                "A ${CMAKE_BUILD_TYPE} build needs the public keys its release manifests are "
                "signed with: set VELMORA_RELEASE_PUBLIC_KEYS (`velmora-release keygen` makes a "
                "key), or set VELMORA_ALLOW_UNSIGNED_RELEASES=ON to build a launcher that trusts "
                "any manifest.")
        endif()
        message(STATUS "Release keys: 0; VELMORA_ALLOW_UNSIGNED_RELEASES is on, so this "
                       "${CMAKE_BUILD_TYPE} launcher trusts any manifest")
    else()
        message(STATUS "Release keys: 0; this ${CMAKE_BUILD_TYPE} launcher trusts any manifest")
    endif()
endfunction()
