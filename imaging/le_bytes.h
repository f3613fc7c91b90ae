#pragma once
// Little-endian fields of file headers held in a byte buffer (any contiguous container of
// one-byte elements: std::vector<std::uint8_t>, std::string, QByteArray, ...). Reads outside the
// buffer give 0, so a short or lying header reads as zeros instead of past its end; writes that
// do not fit are not made.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace imaging {

template <class Buffer>
concept ByteBuffer = requires(Buffer& b) {
    std::data(b);
    std::size(b);
} && sizeof(*std::data(std::declval<Buffer&>())) == 1;

namespace detail {

template <ByteBuffer Buffer>
const std::uint8_t* FieldAt(const Buffer& data, std::size_t at, std::size_t length) {
    const auto size = std::size_t(std::size(data));
    if (at > size || size - at < length)
        return nullptr;
    return reinterpret_cast<const std::uint8_t*>(std::data(data)) + at;
}

}  // namespace detail

// The buffer's bytes as unsigned bytes.
template <ByteBuffer Buffer>
std::span<const std::uint8_t> BytesOf(const Buffer& data) {
    return {reinterpret_cast<const std::uint8_t*>(std::data(data)), std::size_t(std::size(data))};
}

// `at` is unsigned: a negative offset converts to a huge one and reads as 0 like any other
// offset past the end.
template <ByteBuffer Buffer>
std::uint16_t Le16(const Buffer& data, std::size_t at) {
    const std::uint8_t* p = detail::FieldAt(data, at, 2);
    return p ? std::uint16_t(p[0] | p[1] << 8) : 0;
}

template <ByteBuffer Buffer>
std::uint32_t Le32(const Buffer& data, std::size_t at) {
    const std::uint8_t* p = detail::FieldAt(data, at, 4);
    return p ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24
             : 0;
}

template <ByteBuffer Buffer>
void PutLe16(Buffer& data, std::size_t at, std::uint16_t value) {
    if (!detail::FieldAt(data, at, 2))
        return;
    auto* p = reinterpret_cast<std::uint8_t*>(std::data(data)) + at;
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}

template <ByteBuffer Buffer>
void PutLe32(Buffer& data, std::size_t at, std::uint32_t value) {
    if (!detail::FieldAt(data, at, 4))
        return;
    auto* p = reinterpret_cast<std::uint8_t*>(std::data(data)) + at;
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

}  // namespace imaging
