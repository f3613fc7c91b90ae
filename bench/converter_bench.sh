#!/usr/bin/env bash
# The converter tool against ImageMagick, libvips and an in-process floor, on a generated corpus.
# Builds what it needs, generates the corpus into the build tree once (about 1.6 GB), prints the
# table (PNG rows also with the tool's libspng path forced on) and where the PNG decoding time goes.
# Usage: bash bench/converter_bench.sh      (PICTAVOR_BUILD_DIR picks the build folder)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PICTAVOR_BUILD_DIR:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pictavor_converter converter_measure png_decoder_split -j2 >/dev/null
corpus=$build/bench/converter-corpus
echo "Generating the corpus in $corpus (once)..." >&2
"$build/bench/converter_measure" generate "$corpus"
nef=$root/../shared/corpus/nef/nikon-d1_12bit-uncompressed_bigendian_2012x1324_decodable.nef
"$build/bench/converter_measure" table "$corpus" "$build/converter/pictavor-converter" "$nef"
echo
echo "Where the PNG decoding time goes (in process):"
"$build/bench/png_decoder_split" "$corpus/png12/photo0.png" "$corpus/png100/photo100.png" \
  "$corpus/png100smooth/smooth100.png"
