#!/bin/sh
# Renders the application icon from velmora-launcher.svg: PNGs for the Linux icon theme and the
# multi-size .ico compiled into the Windows executable. Needs rsvg-convert (librsvg2-bin) and
# icotool (icoutils). The outputs are committed; run this after changing the source.
set -eu
cd "$(dirname "$0")"
sizes="16 24 32 48 64 128 256"
mkdir -p png
for size in $sizes; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "png/velmora-launcher-$size.png" velmora-launcher.svg
done
# The 256-pixel image is stored as PNG inside the .ico (-r), as Windows expects for that size.
set --
for size in $sizes; do
    if [ "$size" = 256 ]; then set -- "$@" -r "png/velmora-launcher-$size.png"
    else set -- "$@" "png/velmora-launcher-$size.png"; fi
done
icotool --create --output velmora-launcher.ico "$@"
echo "icons rendered into $(pwd)"
