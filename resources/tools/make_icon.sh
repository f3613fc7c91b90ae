#!/usr/bin/env bash
# Draws the program icon (pictavor.png, 256 x 256) with ImageMagick: a blue tile holding a
# stack of photo cards with hills and a sun, and an arrow into a JPEG card; then its 48, 64 and
# 128 px versions in icons/.
# Run from the resources folder: bash tools/make_icon.sh
set -euo pipefail
size=256
convert -size ${size}x${size} gradient:'#3a8dde-#1b4fa8' \
  \( -size ${size}x${size} xc:black -fill white -draw "roundrectangle 8,8 247,247 44,44" \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill '#ffffff40' -draw "roundrectangle 40,52 176,168 10,10" \
  -fill '#ffffff80' -draw "roundrectangle 52,40 188,156 10,10" \
  -fill white -draw "roundrectangle 64,28 200,144 10,10" \
  -fill '#cfe6ff' -draw "rectangle 74,38 190,134" \
  -fill '#ffc23d' -draw "circle 166,64 166,78" \
  -fill '#2f9e5b' -draw "polygon 74,134 110,86 138,118 154,100 190,134" \
  -fill '#1f7a45' -draw "polygon 118,134 154,100 190,134" \
  -fill '#ff7a2f' -draw "roundrectangle 128,150 232,226 14,14" \
  -fill white -font Liberation-Sans-Bold -pointsize 38 -gravity NorthWest -annotate +137+166 'JPG' \
  -stroke white -strokewidth 12 -fill none -draw "path 'M 48,200 L 104,200'" \
  -stroke none -fill white -draw "polygon 100,182 124,200 100,218" \
  pictavor.png
# The smaller sizes of the icon theme, scaled down from it.
for small in 48 64 128; do
  convert pictavor.png -filter Lanczos -resize ${small}x${small} -depth 8 -strip \
    -define png:exclude-chunks=date,time PNG32:icons/pictavor-$small.png
done
