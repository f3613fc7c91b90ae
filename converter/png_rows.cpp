/*
 * Turns one unfiltered PNG scanline, whose samples are big-endian and packed as stored, into a row
 * in the layout the libspng path gives. LayoutOf picks that layout, ScanlineBytes and
 * FilterDistance size the stored row for unfiltering, and SameAsScanline says when the scanline
 * already is the row. Convert dispatches on colour type: 16-bit samples come out in host order,
 * small gray samples are widened, palette indices are looked up, and tRNS becomes alpha.
 */
#include "png_rows.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pngrows {
namespace {

// Gray and palette, like any type not listed, have one sample per pixel.
int Channels(const Description& png) {
    switch (png.colorType) {
    case kRgb:
        return 3;
    case kGrayAlpha:
        return 2;
    case kRgba:
        return 4;
    default:
        return 1;
    }
}

std::uint16_t Big16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

void PutHost16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Big-endian 16-bit samples to host order.
void ToHost16(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes) {
    if constexpr (std::endian::native == std::endian::big) {
        std::memmove(out, in, bytes);
        return;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each 16-bit lane has its bytes swapped: stored bytes 0x12 0x34 load as lane 0x3412, and the
    // two shifts by 8, or-ed, give 0x1234.
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
#endif
    for (; i + 2 <= bytes; i += 2)
        PutHost16(out + i, Big16(in + i));
}

// Samples of 1, 2 or 4 bits, most significant first.
std::uint8_t Sample(const std::uint8_t* scanline, std::uint32_t x, unsigned depth) {
    // For depth 2 and x = 5: perByte is 4 and shift is 8 - 2 - 1 * 2 = 4, so the sample is bits
    // 5..4 of byte 1.
    const unsigned perByte = 8 / depth;
    const unsigned shift = 8 - depth - (x % perByte) * depth;
    return std::uint8_t((scanline[x / perByte] >> shift) & ((1u << depth) - 1));
}

// A sample widened to 8 bits by repeating its bits, as libspng scales gray samples.
std::uint8_t Widened(std::uint8_t sample, unsigned depth) {
    // Multiplying by 255 / (2^depth - 1) sends the largest sample to 255: 2-bit sample 2 gives
    // 170, 4-bit sample 15 gives 255.
    switch (depth) {
    case 1:
        return std::uint8_t(sample * 255);
    case 2:
        return std::uint8_t(sample * 85);
    case 4:
        return std::uint8_t(sample * 17);
    default:
        return sample;
    }
}

void GrayRow(const Description& png, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t width = png.width;
    if (png.depth == 16) {
        // Without tRNS the row is the scanline with each sample's bytes swapped; with it every
        // pixel gains a 16-bit alpha, 0 where the full value equals the tRNS gray.
        if (!png.hasTrns) {
            ToHost16(in, out, std::size_t(width) * 2);
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t gray = Big16(in + 2 * x);
            PutHost16(out + 4 * x, gray);
            PutHost16(out + 4 * x + 2, gray == png.trnsGray ? 0 : 0xFFFF);
        }
        return;
    }
    // libspng compares tRNS with the sample after keeping only the sample's bits.
    const unsigned key = png.trnsGray & ((1u << png.depth) - 1);
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t sample = png.depth == 8 ? in[x] : Sample(in, x, png.depth);
        if (png.hasTrns) {
            out[2 * x] = Widened(sample, png.depth);
            // Alpha is judged on the raw sample, before widening: at depth 4 a tRNS gray of 0x13
            // gives key 3, so sample 3 (output 51) is transparent.
            out[2 * x + 1] = sample == key ? 0 : 255;
        } else {
            out[x] = Widened(sample, png.depth);
        }
    }
}

void RgbRow(const Description& png, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t width = png.width;
    if (png.depth == 16) {
        if (!png.hasTrns) {
            ToHost16(in, out, std::size_t(width) * 6);
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = in + 6 * x;
            std::uint8_t* q = out + 8 * x;
            const std::uint16_t r = Big16(p), g = Big16(p + 2), b = Big16(p + 4);
            PutHost16(q, r);
            PutHost16(q + 2, g);
            PutHost16(q + 4, b);
            const bool clear = r == png.trnsRgb[0] && g == png.trnsRgb[1] && b == png.trnsRgb[2];
            PutHost16(q + 6, clear ? 0 : 0xFFFF);
        }
        return;
    }
    if (!png.hasTrns) {
        std::memmove(out, in, std::size_t(width) * 3);
        return;
    }
    const std::uint8_t r0 = std::uint8_t(png.trnsRgb[0]), g0 = std::uint8_t(png.trnsRgb[1]),
                       b0 = std::uint8_t(png.trnsRgb[2]);
    // For 8-bit samples the 16-bit tRNS values were cut to their low byte, so 0x0105 matches 5.
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = in + 3 * x;
        std::uint8_t* q = out + 4 * x;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = p[0] == r0 && p[1] == g0 && p[2] == b0 ? 0 : 255;
    }
}

void PaletteRow(const Description& png, const std::uint8_t* in, std::uint8_t* out) {
    // With tRNS the fourth byte of each palette entry, its alpha, is copied too, giving RGBA
    // instead of RGB.
    const std::size_t step = png.hasTrns ? 4 : 3;
    for (std::uint32_t x = 0; x < png.width; ++x) {
        const std::uint8_t index = png.depth == 8 ? in[x] : Sample(in, x, png.depth);
        std::memcpy(out + step * x, png.palette[index].data(), step);
    }
}

void GrayAlphaRow(const Description& png, const std::uint8_t* in, std::uint8_t* out) {
    if (png.depth == 16) {
        // Gray is repeated into red, green and blue because this colour type's layout is RGBA.
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const std::uint16_t gray = Big16(in + 4 * x), alpha = Big16(in + 4 * x + 2);
            std::uint8_t* q = out + 8 * x;
            PutHost16(q, gray);
            PutHost16(q + 2, gray);
            PutHost16(q + 4, gray);
            PutHost16(q + 6, alpha);
        }
        return;
    }
    for (std::uint32_t x = 0; x < png.width; ++x) {
        std::uint8_t* q = out + 4 * x;
        q[0] = q[1] = q[2] = in[2 * x];
        q[3] = in[2 * x + 1];
    }
}

}  // namespace

image::Layout LayoutOf(const Description& png) {
    const bool deep = png.depth == 16;
    // tRNS adds an alpha channel to gray and RGB; palette output is 8-bit at any depth because
    // entries are bytes.
    switch (png.colorType) {
    case kGray:
        if (png.hasTrns)
            return deep ? image::Layout::GrayA16 : image::Layout::GrayA8;
        return deep ? image::Layout::Gray16 : image::Layout::Gray8;
    case kRgb:
        if (png.hasTrns)
            return deep ? image::Layout::Rgba16 : image::Layout::Rgba8;
        return deep ? image::Layout::Rgb16 : image::Layout::Rgb8;
    case kPalette:
        return png.hasTrns ? image::Layout::Rgba8 : image::Layout::Rgb8;
    default:  // gray with alpha comes as RGBA, as libspng has no gray-alpha output for it
        return deep ? image::Layout::Rgba16 : image::Layout::Rgba8;
    }
}

bool IsGray(const Description& png) {
    return png.colorType == kGray || png.colorType == kGrayAlpha;
}

std::size_t ScanlineBytes(const Description& png) {
    // Bits per row rounded up to whole bytes: width 10 gray at depth 1 needs 2 bytes, RGB at depth
    // 16 needs 60.
    return (std::size_t(png.width) * Channels(png) * png.depth + 7) / 8;
}

unsigned FilterDistance(const Description& png) {
    const unsigned bits = unsigned(Channels(png)) * png.depth;
    // Bytes per whole pixel, at least 1: RGBA at depth 16 gives 8, any pixel under 8 bits gives 1.
    return bits < 8 ? 1 : bits / 8;
}

bool SameAsScanline(const Description& png) {
    // Only 8-bit gray and RGB without tRNS, and 8-bit RGBA, hold each pixel exactly as the row
    // does; gray with alpha is expanded and palette looked up.
    if (png.depth != 8)
        return false;
    return (png.colorType == kGray && !png.hasTrns) || (png.colorType == kRgb && !png.hasTrns) ||
           png.colorType == kRgba;
}

void Convert(const Description& png, const std::uint8_t* scanline, std::uint8_t* out) {
    switch (png.colorType) {
    case kGray:
        GrayRow(png, scanline, out);
        break;
    case kRgb:
        RgbRow(png, scanline, out);
        break;
    case kPalette:
        PaletteRow(png, scanline, out);
        break;
    case kGrayAlpha:
        GrayAlphaRow(png, scanline, out);
        break;
    default:
        if (png.depth == 16)
            ToHost16(scanline, out, std::size_t(png.width) * 8);
        else
            std::memmove(out, scanline, std::size_t(png.width) * 4);
        break;
    }
}

}  // namespace pngrows
