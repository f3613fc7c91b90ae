#pragma once
// What our PNG reader hands on for each stored layout: the row layout the libspng path gives for
// the same file, and the conversion of an unfiltered scanline into it (byte for byte the same).

#include "image.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pngrows {

enum ColorType : std::uint8_t { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

// What the header chunks say about the pixels.
struct Description {
    std::uint32_t width = 0;
    std::uint8_t depth = 8;
    std::uint8_t colorType = kRgb;
    bool hasTrns = false;
    std::uint16_t trnsGray = 0;            // tRNS of gray images, as stored
    std::array<std::uint16_t, 3> trnsRgb{};  // tRNS of RGB images, as stored
    // Palette images: each index's red, green, blue and alpha; indexes past PLTE are black,
    // alphas past tRNS opaque (as libspng leaves them).
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
};

image::Layout LayoutOf(const Description& png);
bool IsGray(const Description& png);

// Bytes of one scanline without its filter byte, and the filter's pixel distance.
std::size_t ScanlineBytes(const Description& png);
unsigned FilterDistance(const Description& png);

// True when the row layout is the scanline itself, so it can be handed on as it is.
bool SameAsScanline(const Description& png);

// Converts one unfiltered scanline (16-bit samples big-endian, as stored) into a row of
// LayoutOf(png) in `out` (16-bit samples in host order).
void Convert(const Description& png, const std::uint8_t* scanline, std::uint8_t* out);

}  // namespace pngrows
