#!/usr/bin/env bash
# Builds the converter's fuzz targets in build-fuzz and runs each for a bounded time, seeded with
# generated files and (read-only) the real-file corpus when it is present.
# Usage: bash converter/fuzz/run.sh [seconds per target, default 240] [target...]
#   targets: fuzz_converter_png fuzz_converter_tiff fuzz_converter_raw fuzz_converter_metadata fuzz_png_diff (default: all)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${PICTAVOR_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-240}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_converter_png fuzz_converter_tiff fuzz_converter_raw fuzz_converter_metadata fuzz_png_diff)
corpus=$root/../shared/corpus

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVOR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target "${targets[@]}" write_png_seeds -j2

seeds=$build/fuzz-seeds
mkdir -p "$seeds/png" "$seeds/tiff" "$seeds/raw" "$seeds/metadata"
if [ ! -e "$seeds/.done" ]; then
  base=$seeds/base.ppm
  convert -size 24x16 gradient:red-blue -swirl 90 "$base"
  for options in "-type Grayscale -depth 1" "-type Grayscale -depth 8" "-depth 16" "-type Palette" \
              "-alpha set -channel A -evaluate set 50% +channel" "-interlace PNG" "-type GrayscaleAlpha -depth 16"; do
    convert "$base" $options "$seeds/png/seed-$(echo "$options" | md5sum | cut -c1-8).png"
  done
  for options in "-compress LZW" "-compress Zip -depth 16" "-compress None -colorspace CMYK" "-compress JPEG" \
              "-compress Group4 -monochrome" "-compress RLE -type Palette" "-define tiff:tile-geometry=16x16" \
              "-orient RightTop" "-alpha set -compress LZW" "-type Grayscale -depth 4"; do
    convert "$base" $options "$seeds/tiff/seed-$(echo "$options" | md5sum | cut -c1-8).tif"
  done
  touch "$seeds/.done"
fi
# The PNG kinds of the converter's tests (each colour type, depth, filter, damaged files).
mkdir -p "$seeds/pngkinds"
"$build/converter/fuzz/write_png_seeds" "$seeds/pngkinds"
if [ ! -e "$seeds/metadata/.done" ]; then
  # Sources with metadata (exiftool writes the EXIF, the eXIf chunk and the EXIF and GPS
  # directories), a PNG creation time, and the EXIF block of the corpus' camera JPEG.
  base=$seeds/base.ppm
  [ -e "$base" ] || convert -size 24x16 gradient:red-blue -swirl 90 "$base"
  convert "$base" -set "Creation Time" "Thu, 06 May 2021 07:08:09 +0200" "$seeds/metadata/text.png"
  if command -v exiftool >/dev/null; then
    tags=(-Make=Seedmaker -Model="Seed 1" -DateTimeOriginal="2020:01:02 03:04:05" -ExposureTime=1/60 -FNumber=2.8
          -ISO=100 -FocalLength=50 -LensModel="Seed lens" -GPSLatitude=12.5 -GPSLatitudeRef=N -Orientation#=6
          -Artist=Seeder -UserComment="seed comment")
    convert "$base" "$seeds/metadata/seed.png" && exiftool -q -overwrite_original "${tags[@]}" "$seeds/metadata/seed.png"
    convert "$base" "$seeds/metadata/seed.tif" && exiftool -q -overwrite_original "${tags[@]}" "$seeds/metadata/seed.tif"
    exiftool -b -EXIF "$seeds/metadata/seed.png" >"$seeds/metadata/seed.exif"
    for jpeg in "$corpus"/nef/mislabelled/*; do
      [ -f "$jpeg" ] && exiftool -b -EXIF "$jpeg" >"$seeds/metadata/corpus-$(basename "$jpeg").exif"
    done
  fi
  touch "$seeds/metadata/.done"
fi

run() {  # target, max input length, seed folders...
  local target=$1 maxlen=$2; shift 2
  local work=$build/fuzz-work/$target
  mkdir -p "$work" "$build/fuzz-crashes"
  local extra=()
  for dir in "$@"; do [ -d "$dir" ] && extra+=("$dir"); done
  "$build/converter/fuzz/$target" "$work" "${extra[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len="$maxlen" -timeout=10 -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 2>&1 |
    grep -E "^(#[0-9]+ +DONE|==[0-9]+==|SUMMARY|stat::number_of_executed_units|stat::peak_rss|PNG paths differ|  libspng:|  ours:)" || true
}

for target in "${targets[@]}"; do
  case $target in
    fuzz_converter_png) run fuzz_converter_png 65536 "$seeds/png" "$corpus/png" ;;
    fuzz_converter_tiff) run fuzz_converter_tiff 65536 "$seeds/tiff" "$corpus/tiff" ;;
    fuzz_converter_raw) run fuzz_converter_raw 32768 "$seeds/tiff" "$corpus/nef/broken" ;;
    fuzz_converter_metadata) run fuzz_converter_metadata 65536 "$seeds/metadata" "$corpus/nef/broken" ;;
    fuzz_png_diff) run fuzz_png_diff 65536 "$seeds/pngkinds" "$seeds/png" "$corpus/png/pngsuite" "$corpus/png/broken" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
done
ls -l "$build/fuzz-crashes"
