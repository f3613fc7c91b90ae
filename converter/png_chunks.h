#pragma once
// Reading a PNG file chunk by chunk through one fixed buffer, with the CRC-32 of every chunk
// checked (ISA-L). Data is handed out in pieces that stay valid until the next call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pngchunks {

constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;  // longer chunks are invalid

// A big-endian 32-bit field, as PNG stores its lengths, sizes and CRCs.
inline std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The CRC-32 stored after a chunk, computed over its type and data.
std::uint32_t Crc(const std::uint8_t* typeAndData, std::size_t size);

struct Header {
    std::uint32_t length = 0;
    char type[4] = {};
    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    bool Critical() const { return (type[0] & 0x20) == 0; }
};

class Reader {
public:
    // Reads from `fd`, which stays the caller's.
    explicit Reader(int fd);

    // Reads exactly `size` bytes that belong to no chunk (the signature); false at the end.
    bool ReadRaw(std::uint8_t* out, std::size_t size);

    // Starts the next chunk; false at the end of the file or for a length no chunk may have.
    bool Begin(Header& header);
    // Up to `max` more bytes of the current chunk's data (empty when none are left or the file
    // ends early; check Left()).
    std::span<const std::uint8_t> Data(std::size_t max);
    std::uint32_t Left() const { return left_; }
    // Reads what is left of the data and the stored CRC; false when the file ends early or the
    // CRC does not match.
    bool Finish();

private:
    bool Fill();

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint32_t left_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace pngchunks
