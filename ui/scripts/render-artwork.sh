#!/bin/sh
# Renders the page's PNG artwork from the SVG sources in art/ (needs rsvg-convert from librsvg2-bin).
# The PNGs are committed; run this after changing a source.
set -eu
cd "$(dirname "$0")/.."
render() { # source width height target
    rsvg-convert --width "$2" --height "$3" --format png --output "src/assets/$4" "art/$1"
}
render velmora-wordmark.svg 378 120 velmora-wordmark.png
render tavelle-engine.svg 256 256 tavelle-engine.png
render tavelle-zerith.svg 256 256 tavelle-zerith.png
render orvanta.svg 256 256 orvanta.png
echo "artwork rendered into src/assets"
