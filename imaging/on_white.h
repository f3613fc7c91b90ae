#pragma once
// Laying a colour sample on a white background by its alpha, for 8-bit samples. Both the
// program's picture loader and the converter tool lay transparent pixels on white with these.

#include <algorithm>
#include <cstdint>

namespace imaging {

// Straight alpha: the colour covers `alpha` of the pixel, white the rest (rounded).
constexpr std::uint8_t OverWhite(std::uint32_t colour, std::uint32_t alpha) {
    return std::uint8_t((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Premultiplied alpha: the colour already holds its share, white fills the rest.
constexpr std::uint8_t PremultipliedOverWhite(std::uint32_t colour, std::uint32_t alpha) {
    return std::uint8_t(std::min<std::uint32_t>(255, colour + (255 - std::min<std::uint32_t>(alpha, 255))));
}

}  // namespace imaging
