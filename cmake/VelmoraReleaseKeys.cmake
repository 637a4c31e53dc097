# The public keys release manifests must be signed with (src/net/release_keys.h). Checked here,
# so a mistyped key fails the configuration instead of making every release look forged.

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
