#pragma once
// The pixel rules shared by every input format: size guards, alpha onto white, 16 to 8 bits,
// CMYK to RGB, gray and palette expansion, orientation, and which colour profiles go along.

#include "image.h"

#include <cstdint>
#include <vector>

namespace policy {

// Throws image::Error for an empty picture or a size no JPEG can hold. A small file may well
// hold a large picture (a scanned drawing, a flat area): rows stream at flat memory, so the
// ratio of pixels to file bytes costs time, not memory, and is no reason to refuse.
void CheckSize(std::uint64_t width, std::uint64_t height, const image::Limits& limits);

// Throws image::Error when a buffer of that many bytes would be held for one image.
void CheckHeldBytes(std::uint64_t bytes, const image::Limits& limits, const char* what);

int OutputChannels(const image::Header& header);

// Converts one stored row of `layout` into an 8-bit output row of 1 (gray) or 3 (RGB) channels.
// Alpha is laid onto white, 16-bit samples are rounded to 8 bits, CMYK becomes RGB.
void ConvertRow(image::Layout layout, int outChannels, const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

// Unpacks the first `keep` of `samplesPerPixel` samples of each pixel (1, 2, 4, 8 or 16 bits each,
// packed without gaps, 16-bit in host order) to 8-bit samples scaled to 0..255. The first
// `invert` samples of each pixel are inverted (a min-is-white gray channel).
void UnpackSamples(const std::uint8_t* in, int bits, int samplesPerPixel, int keep, int invert, std::uint8_t* out,
                   std::uint32_t width);

// Expands packed palette indices of 1, 2, 4 or 8 bits through an RGB palette (3 bytes per entry,
// `entries` entries; an index past the end gives black).
void ExpandPalette(const std::uint8_t* in, int bits, const std::uint8_t* palette, std::uint32_t entries,
                   std::uint8_t* out, std::uint32_t width);

// True when the profile describes the colour space of a JPEG with this many channels; a CMYK
// or RGB profile on a gray JPEG (or the other way round) would be wrong, so it is dropped.
bool ProfileFits(const std::vector<std::uint8_t>& icc, int outChannels);

// Width and height after the orientation is applied (5 to 8 swap them).
void OrientedSize(std::uint32_t width, std::uint32_t height, int orientation, std::uint32_t& outWidth,
                  std::uint32_t& outHeight);

// Takes output rows in stored order and hands them on in display order. Orientations 1 and 2
// stream; the others need the whole image and hold it (checked against the limits).
class Orienter {
public:
    Orienter(std::uint32_t width, std::uint32_t height, int channels, int orientation,
             const image::Limits& limits, image::RowCallback next);
    bool Push(const std::uint8_t* row);  // false when the consumer stopped
    bool Finish();                        // hands on held rows; false when the consumer stopped

private:
    std::uint32_t width_, height_;
    int channels_, orientation_;
    image::RowCallback next_;
    // Held rows in bands of kBandRows, allocated as rows arrive, so a file that claims a large
    // image but ends early costs only what it delivered.
    static constexpr std::uint32_t kBandRows = 64;
    std::vector<std::vector<std::uint8_t>> held_;
    const std::uint8_t* HeldRow(std::uint32_t y) const;
    std::vector<std::uint8_t> row_;
    std::uint32_t rowsIn_ = 0;
};

}  // namespace policy
