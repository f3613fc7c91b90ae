/*
 * Converts decoded rows of many pixel layouts into 8-bit gray or RGB rows for the JPEG side,
 * checks image size and held-memory limits, unpacks packed or palette samples, tests whether an
 * ICC profile suits the output, and turns the image upright through Orienter. Orienter passes
 * orientations 1 and 2 on row by row. For orientations 3 to 8 it holds every pushed row in bands
 * until Finish, which emits the turned rows. Rows are pushed top to bottom, then Finish is called
 * once.
 */
#include "pixel_policy.h"

#include "imaging/on_white.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace image {

// Counts bytes per input pixel, with two bytes for each 16-bit sample; a value outside the listed
// layouts gives 0.
std::size_t BytesPerPixel(Layout layout) {
    switch (layout) {
    case Layout::Gray8: return 1;
    case Layout::Gray16: return 2;
    case Layout::GrayA8: case Layout::GrayA8Premul: return 2;
    case Layout::GrayA16: case Layout::GrayA16Premul: return 4;
    case Layout::Rgb8: return 3;
    case Layout::Rgb16: return 6;
    case Layout::Rgba8: case Layout::Rgba8Premul: return 4;
    case Layout::Rgba16: case Layout::Rgba16Premul: return 8;
    case Layout::Cmyk8: return 4;
    case Layout::Cmyk16: return 8;
    }
    return 0;
}

}  // namespace image

namespace policy {
namespace {

using imaging::OverWhite;
using imaging::PremultipliedOverWhite;

// Divides by 257 with rounding, since 65535 / 257 = 255: 32896 gives 128, and 65535 gives 255.
inline std::uint8_t To8(std::uint16_t v) { return std::uint8_t((std::uint32_t(v) + 128) / 257); }

// Multiplies the complements of a colorant and black, with rounding: c 0 and k 0 give 255, c 255
// gives 0, and c 0 with k 128 gives 127.
inline std::uint8_t Ink(std::uint32_t c, std::uint32_t k) { return std::uint8_t(((255 - c) * (255 - k) + 127) / 255); }

// Samples are read as native 16-bit words with no byte swap, so the input must already be in host
// order.
const std::uint16_t* Words(const std::uint8_t* p) { return reinterpret_cast<const std::uint16_t*>(p); }

// Writes one pixel given as 8-bit r, g, b.
inline void Put(std::uint8_t*& out, int channels, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The weights sum to 256, so the shift divides them back out and +128 rounds; white (255, 255,
    // 255) stays 255.
    if (channels == 1) {
        *out++ = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
    } else {
        out[0] = r; out[1] = g; out[2] = b;
        out += 3;
    }
}

inline void PutGray(std::uint8_t*& out, int channels, std::uint8_t v) {
    if (channels == 1) {
        *out++ = v;
    } else {
        // Any channel count other than 1 is written as three equal samples.
        out[0] = out[1] = out[2] = v;
        out += 3;
    }
}

}  // namespace

void CheckSize(std::uint64_t width, std::uint64_t height, const image::Limits& limits) {
    if (width == 0 || height == 0)
        throw image::Error("the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    // Width and height are each tested against maxSide; their product is not checked here.
    if (width > limits.maxSide || height > limits.maxSide)
        throw image::Error("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels; a JPEG holds at most " + std::to_string(limits.maxSide) + " a side");
}

// The message reports megabytes by a right shift, which rounds down, so 3,000,000 bytes shows as 2
// MB.
void CheckHeldBytes(std::uint64_t bytes, const image::Limits& limits, const char* what) {
    if (bytes > limits.maxHeldBytes)
        throw image::Error(std::string(what) + " needs the whole image in memory (" + std::to_string(bytes >> 20) +
                           " MB), more than the " + std::to_string(limits.maxHeldBytes >> 20) + " MB allowed");
}

int OutputChannels(const image::Header& header) { return header.grayOutput ? 1 : 3; }

// `out` needs width × channels bytes. 16-bit samples go down to 8 bits before compositing, and
// every layout other than the two 8-bit copies goes through Put or PutGray.
void ConvertRow(image::Layout layout, int channels, const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
    using image::Layout;
    switch (layout) {
    case Layout::Gray8:
        if (channels == 1) {
            std::memcpy(out, in, width);
        } else {
            for (std::uint32_t x = 0; x < width; ++x) PutGray(out, 3, in[x]);
        }
        return;
    case Layout::Gray16: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x) PutGray(out, channels, To8(w[x]));
        return;
    }
    case Layout::GrayA8:
        for (std::uint32_t x = 0; x < width; ++x) PutGray(out, channels, OverWhite(in[2 * x], in[2 * x + 1]));
        return;
    case Layout::GrayA8Premul:
        for (std::uint32_t x = 0; x < width; ++x) PutGray(out, channels, PremultipliedOverWhite(in[2 * x], in[2 * x + 1]));
        return;
    case Layout::GrayA16: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x) PutGray(out, channels, OverWhite(To8(w[2 * x]), To8(w[2 * x + 1])));
        return;
    }
    case Layout::GrayA16Premul: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x)
            PutGray(out, channels, PremultipliedOverWhite(To8(w[2 * x]), To8(w[2 * x + 1])));
        return;
    }
    case Layout::Rgb8:
        if (channels == 3) {
            std::memcpy(out, in, std::size_t(width) * 3);
        } else {
            for (std::uint32_t x = 0; x < width; ++x) Put(out, 1, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        }
        return;
    case Layout::Rgb16: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x) Put(out, channels, To8(w[3 * x]), To8(w[3 * x + 1]), To8(w[3 * x + 2]));
        return;
    }
    case Layout::Rgba8:
        for (std::uint32_t x = 0; x < width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            // A fully opaque pixel skips OverWhite; the 16-bit straight-alpha case has no such
            // shortcut.
            if (a == 255)
                Put(out, channels, in[0], in[1], in[2]);
            else
                Put(out, channels, OverWhite(in[0], a), OverWhite(in[1], a), OverWhite(in[2], a));
        }
        return;
    case Layout::Rgba8Premul:
        for (std::uint32_t x = 0; x < width; ++x, in += 4)
            Put(out, channels, PremultipliedOverWhite(in[0], in[3]), PremultipliedOverWhite(in[1], in[3]), PremultipliedOverWhite(in[2], in[3]));
        return;
    case Layout::Rgba16: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x, w += 4) {
            const std::uint32_t a = To8(w[3]);
            Put(out, channels, OverWhite(To8(w[0]), a), OverWhite(To8(w[1]), a), OverWhite(To8(w[2]), a));
        }
        return;
    }
    case Layout::Rgba16Premul: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x, w += 4) {
            const std::uint32_t a = To8(w[3]);
            Put(out, channels, PremultipliedOverWhite(To8(w[0]), a), PremultipliedOverWhite(To8(w[1]), a), PremultipliedOverWhite(To8(w[2]), a));
        }
        return;
    }
    case Layout::Cmyk8:
        // Black is applied to each of C, M and Y through Ink; the samples are not inverted first.
        for (std::uint32_t x = 0; x < width; ++x, in += 4)
            Put(out, channels, Ink(in[0], in[3]), Ink(in[1], in[3]), Ink(in[2], in[3]));
        return;
    case Layout::Cmyk16: {
        const auto* w = Words(in);
        for (std::uint32_t x = 0; x < width; ++x, w += 4) {
            const std::uint8_t k = To8(w[3]);
            Put(out, channels, Ink(To8(w[0]), k), Ink(To8(w[1]), k), Ink(To8(w[2]), k));
        }
        return;
    }
    }
}

// Only the first `keep` samples of each pixel are written, the first `invert` of those as 255 −
// value, and the rest are dropped.
void UnpackSamples(const std::uint8_t* in, int bits, int samplesPerPixel, int keep, int invert, std::uint8_t* out,
                   std::uint32_t width) {
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t x = 0; x < width; ++x) {
        for (int s = 0; s < keep; ++s) {
            const std::uint64_t index = std::uint64_t(x) * samplesPerPixel + s;
            std::uint8_t value;
            if (bits == 16) {
                value = To8(Words(in)[index]);
            } else if (bits == 8) {
                value = in[index];
            } else {
                // Packed samples run most significant bit first across pixel boundaries and scale
                // to 0..255. With bits = 4 and index 3, the bit offset is 12, so the shift is 0 on
                // byte 1, and 0xF gives 255; with bits = 2, a value of 2 gives 170.
                const std::uint64_t bit = index * bits;
                value = std::uint8_t(((in[bit / 8] >> (8 - bits - bit % 8)) & mask) * 255 / mask);
            }
            *out++ = s < invert ? std::uint8_t(255 - value) : value;
        }
    }
}

// The palette holds three bytes per entry, and an index at or past `entries` gives black.
void ExpandPalette(const std::uint8_t* in, int bits, const std::uint8_t* palette, std::uint32_t entries,
                   std::uint8_t* out, std::uint32_t width) {
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        // Sub-byte indices are taken most significant bit first: with bits = 2, pixel 5 is in byte
        // 1, shifted right by 4.
        const std::uint32_t index = bits == 8 ? in[x] : (in[x / perByte] >> (8 - bits * (int(x % perByte) + 1))) & mask;
        if (index < entries) {
            std::memcpy(out, palette + 3 * index, 3);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

bool ProfileFits(const std::vector<std::uint8_t>& icc, int outChannels) {
    // A profile has a 128-byte header; APP2 markers carry at most 255 x 65519 bytes.
    if (icc.size() < 128 || icc.size() > std::size_t(255) * 65519)
        return false;
    // Byte 16 of the ICC header holds the color space signature, which must match the output's
    // channel count.
    const char* space = reinterpret_cast<const char*>(icc.data()) + 16;
    return outChannels == 1 ? std::memcmp(space, "GRAY", 4) == 0 : std::memcmp(space, "RGB ", 4) == 0;
}

void OrientedSize(std::uint32_t width, std::uint32_t height, int orientation, std::uint32_t& outWidth,
                  std::uint32_t& outHeight) {
    // Orientations 5 to 8 swap the sides, so 4000 × 3000 with orientation 6 becomes 3000 × 4000.
    const bool swap = orientation >= 5 && orientation <= 8;
    outWidth = swap ? height : width;
    outHeight = swap ? width : height;
}

Orienter::Orienter(std::uint32_t width, std::uint32_t height, int channels, int orientation,
                   const image::Limits& limits, image::RowCallback next)
    : width_(width), height_(height), channels_(channels),
      orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1), next_(std::move(next)) {
    // Sized to the longer side because the row serves both as a mirrored input row (width pixels)
    // and as a turned output row (height pixels).
    row_.resize(std::size_t(std::max(width, height)) * channels_);
    // Only orientations 3 to 8 hold the whole image, so only they are checked against the memory
    // limit.
    if (orientation_ > 2) {
        const std::uint64_t bytes = std::uint64_t(width) * height * channels_;
        CheckHeldBytes(bytes, limits, "turning the image upright");
        held_.reserve((height + kBandRows - 1) / kBandRows);
    }
}

bool Orienter::Push(const std::uint8_t* row) {
    // Rows past the declared height are ignored and report success.
    if (rowsIn_ >= height_)
        return true;
    const std::size_t rowBytes = std::size_t(width_) * channels_;
    if (orientation_ == 1) {
        ++rowsIn_;
        return next_(row);
    }
    if (orientation_ == 2) {
        ++rowsIn_;
        for (std::uint32_t x = 0; x < width_; ++x)
            std::memcpy(&row_[std::size_t(width_ - 1 - x) * channels_], row + std::size_t(x) * channels_, channels_);
        return next_(row_.data());
    }
    // A new band starts at each kBandRows boundary, and the last band holds only the rows that
    // remain: height 10 with kBandRows 4 gives bands of 4, 4 and 2 rows.
    if (rowsIn_ % kBandRows == 0)
        held_.emplace_back(std::size_t(std::min(kBandRows, height_ - rowsIn_)) * rowBytes);
    std::memcpy(held_.back().data() + std::size_t(rowsIn_ % kBandRows) * rowBytes, row, rowBytes);
    ++rowsIn_;
    return true;
}

// Valid only for a row already pushed, since it indexes the band that holds it.
const std::uint8_t* Orienter::HeldRow(std::uint32_t y) const {
    return held_[y / kBandRows].data() + std::size_t(y % kBandRows) * width_ * channels_;
}

bool Orienter::Finish() {
    if (orientation_ <= 2)
        return true;
    std::uint32_t outWidth, outHeight;
    OrientedSize(width_, height_, orientation_, outWidth, outHeight);
    // Nothing is emitted for a partly delivered image.
    if (rowsIn_ < height_)
        return true;  // the source ended early and has said why
    const int o = orientation_;
    for (std::uint32_t y = 0; y < outHeight; ++y) {
        std::uint8_t* out = row_.data();
        for (std::uint32_t x = 0; x < outWidth; ++x, out += channels_) {
            std::uint32_t sx, sy;
            // Orientation 3 flips both axes and 4 only the vertical one. For orientation 6, output
            // row 0 reads source column 0 from its bottom row upward.
            if (o <= 4) {
                sx = (o == 3) ? width_ - 1 - x : x;
                sy = (o == 3 || o == 4) ? height_ - 1 - y : y;
            } else {
                sx = (o == 5 || o == 6) ? y : width_ - 1 - y;
                sy = (o == 5 || o == 8) ? x : height_ - 1 - x;
            }
            std::memcpy(out, HeldRow(sy) + std::size_t(sx) * channels_, channels_);
        }
        // A false return from the next stage stops output at once and is passed back.
        if (!next_(row_.data()))
            return false;
    }
    return true;
}

}  // namespace policy
