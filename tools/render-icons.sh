#!/usr/bin/env bash
# Renders the PNG sizes of the icon from data/desktop/romsweep.svg; run again after the
# drawing changes and commit the PNGs. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
mkdir -p "$root/data/desktop/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/data/desktop/romsweep.svg" -o "$root/data/desktop/icons/romsweep-$size.png"
done
