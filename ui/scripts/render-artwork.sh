#!/bin/sh
# Renders the page's artwork from the SVG sources in art/ (needs rsvg-convert from librsvg2-bin and
# cwebp from webp). The images are committed; run this after changing a source. Lossless WebP
# (-exact keeps even the fully transparent pixels) shows the same pixels as the PNG it is made
# from in both window engines, in about 40 % fewer bytes.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
render() { # source width height target
    rsvg-convert --width "$2" --height "$3" --format png --output "$work/$4.png" "art/$1"
    cwebp -quiet -lossless -exact -z 9 -metadata none "$work/$4.png" -o "src/assets/$4.webp"
}
render velmora-wordmark.svg 378 120 velmora-wordmark
render tavelle-engine.svg 256 256 tavelle-engine
render tavelle-zerith.svg 256 256 tavelle-zerith
render orvanta.svg 256 256 orvanta
echo "artwork rendered into src/assets"
