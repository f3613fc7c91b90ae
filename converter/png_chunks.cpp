/*
 * Reads PNG chunks from a file descriptor through one 256 KB buffer, with each chunk's CRC built
 * up as its bytes pass. Begin reads the length and type and starts the CRC over the type; Data
 * hands out pieces straight from the buffer and extends the CRC; Finish consumes what is left plus
 * the stored CRC and compares. Fill is the only place that reads the descriptor.
 */
#include "png_chunks.h"

#include <algorithm>
#include <cerrno>
#include <isa-l/crc.h>
#include <unistd.h>

namespace pngchunks {
namespace {

constexpr std::size_t kBufferBytes = std::size_t(256) << 10;

}  // namespace

std::uint32_t Crc(const std::uint8_t* typeAndData, std::size_t size) {
    return crc32_gzip_refl(0, typeAndData, size);
}

Reader::Reader(int fd) : fd_(fd), buffer_(kBufferBytes) {}

// Moves what is unread to the front and reads more behind it; false when nothing more came.
bool Reader::Fill() {
    // Compacting first frees room behind the unread bytes, and it moves the bytes under any span
    // Data handed out earlier.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < buffer_.size()) {
        const ssize_t n = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (0) and any error other than EINTR both count as no more data.
        if (n <= 0)
            return false;
        end_ += std::size_t(n);
        return true;
    }
    return true;
}

bool Reader::ReadRaw(std::uint8_t* out, std::size_t size) {
    while (end_ - pos_ < size)
        if (!Fill())
            return false;
    std::memcpy(out, buffer_.data() + pos_, size);
    pos_ += size;
    return true;
}

bool Reader::Begin(Header& header) {
    std::uint8_t bytes[8];
    if (!ReadRaw(bytes, sizeof bytes))
        return false;
    header.length = Big32(bytes);
    std::memcpy(header.type, bytes + 4, 4);
    if (header.length > kMaxLength)
        return false;
    left_ = header.length;
    crc_ = crc32_gzip_refl(0, bytes + 4, 4);
    return true;
}

std::span<const std::uint8_t> Reader::Data(std::size_t max) {
    if (left_ == 0 || max == 0)
        return {};
    if (pos_ == end_ && !Fill())
        return {};
    // Capped by the caller's max, the chunk's remaining data and what is buffered, so a piece
    // never runs into the stored CRC.
    const std::size_t size = std::min({max, std::size_t(left_), end_ - pos_});
    const std::uint8_t* start = buffer_.data() + pos_;
    crc_ = crc32_gzip_refl(crc_, start, size);
    pos_ += size;
    left_ -= std::uint32_t(size);
    return {start, size};
}

bool Reader::Finish() {
    while (left_ > 0)
        if (Data(left_).empty())
            return false;
    std::uint8_t stored[4];
    return ReadRaw(stored, sizeof stored) && Big32(stored) == crc_;
}

}  // namespace pngchunks
