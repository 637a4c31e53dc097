#!/bin/sh
# Renders the application icon from velmora-launcher.svg: PNGs for the Linux icon theme and the
# multi-size .ico compiled into the Windows executable. Needs rsvg-convert (librsvg2-bin) and
# icotool (icoutils). The outputs are committed; run this after changing the source.
set -eu
cd "$(dirname "$0")"
theme_sizes="16 24 32 48 64 128 256"
# Windows also picks 20 and 40 pixels (16 and 32 at 125 % scaling); the icon theme has no such
# sizes, so those two are rendered for the .ico alone.
scaled_sizes="20 40"
scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
render() { # size output
    rsvg-convert --width "$1" --height "$1" --format png --output "$2" velmora-launcher.svg
}
mkdir -p png
for size in $theme_sizes; do
    render "$size" "png/velmora-launcher-$size.png"
done
for size in $scaled_sizes; do
    render "$size" "$scaled/velmora-launcher-$size.png"
done
# The 256-pixel image is stored as PNG inside the .ico (-r), as Windows expects for that size.
set --
for size in 16 20 24 32 40 48 64 128 256; do
    image="png/velmora-launcher-$size.png"
    [ -e "$image" ] || image="$scaled/velmora-launcher-$size.png"
    if [ "$size" = 256 ]; then set -- "$@" -r "$image"
    else set -- "$@" "$image"; fi
done
icotool --create --output velmora-launcher.ico "$@"
echo "icons rendered into $(pwd)"
