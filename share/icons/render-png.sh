#!/usr/bin/env bash
# Renders the committed PNG icons from the SVG, so a build never needs an SVG converter.
# Run after changing hicolor/scalable/apps/frostvel.svg; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/hicolor"
for size in 16 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" scalable/apps/frostvel.svg -o "${size}x${size}/apps/frostvel.png"
done
