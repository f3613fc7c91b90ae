#pragma once
// Photo-like test pictures for the benches, made row by row so that huge ones need no memory.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace benchpictures {

// A small fast pseudo-random generator (xorshift), so every bench run draws the same pictures.
struct Noise {
    std::uint64_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state);
    }
};

// One row of a photographic-like RGB picture: soft gradients and blobs, fine noise of
// `noiseLevels` steps, a few edges.
inline void PhotoRow(std::uint32_t width, std::uint32_t height, std::uint32_t y, int seed, Noise& noise,
                     std::uint8_t* out, int noiseLevels = 16) {
    const double fy = double(y) / height;
    for (std::uint32_t x = 0; x < width; ++x) {
        const double fx = double(x) / width;
        const double base = 0.5 + 0.25 * std::sin(6.0 * fx + seed) * std::cos(4.0 * fy + 0.3 * seed) +
                            0.15 * std::sin(40.0 * fx * fy + seed);
        const bool edge = ((x / 397 + y / 211 + seed) % 7) == 0;
        const std::uint32_t n = noise.Next();
        for (int c = 0; c < 3; ++c) {
            double v = base * (0.7 + 0.15 * c) + (edge ? 0.2 : 0.0);
            v = v * 255.0 + double(int((n >> (8 * c)) & 0xFF) % noiseLevels - noiseLevels / 2);
            out[3 * x + c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
        }
    }
}

}  // namespace benchpictures
