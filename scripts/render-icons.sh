#!/usr/bin/env bash
# Renders the images that screens scaling by 2 use (name@2x.png) from their drawings (name.svg).
# The 16 x 16 toolbar images and the 32 x 32 program icon are drawn pixel by pixel and kept as
# they are. Needs rsvg-convert (Debian package librsvg2-bin); the results are committed, so a
# build does not need it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for drawing in "$root"/src/mainwindow/icons/*.svg; do
  rsvg-convert -w 32 -h 32 "$drawing" -o "${drawing%.svg}@2x.png"
done
rsvg-convert -w 64 -h 64 "$root/src/shell/icons/account-memo.svg" \
  -o "$root/src/shell/icons/account-memo@2x.png"
