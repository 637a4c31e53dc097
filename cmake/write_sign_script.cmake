# Writes OUT: a shell script that signs the file named by its argument in place with
# OSSLSIGNCODE, CERT and KEY (Authenticode, SHA-256), with a timestamp from TIMESTAMP_URL when it
# is set. The build runs it after linking and NSIS after writing the setup and the uninstaller.
#   cmake -DOUT=... -DOSSLSIGNCODE=... -DCERT=... -DKEY=... [-DTIMESTAMP_URL=...] -P this
set(timestamp "")
if(TIMESTAMP_URL)
    set(timestamp " -ts '${TIMESTAMP_URL}'")
endif()
file(WRITE "${OUT}" "#!/bin/sh
# Written by write_sign_script.cmake: signs the file \$1 in place.
set -eu
trap 'rm -f \"\$1.signing\"' EXIT
'${OSSLSIGNCODE}' sign -certs '${CERT}' -key '${KEY}' -h sha256 -n 'Velmora Launcher'${timestamp} \\
    -in \"\$1\" -out \"\$1.signing\" >/dev/null
mv -f \"\$1.signing\" \"\$1\"
")
