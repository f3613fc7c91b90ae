#pragma once
// The directory at the start of an icon (.ICO) or cursor (.CUR) file: a 6-byte header (reserved,
// type, entry count) followed by one 16-byte entry per image.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

inline constexpr std::size_t kIcoHeaderBytes = 6;
inline constexpr std::size_t kIcoEntryBytes = 16;
inline constexpr std::uint16_t kIcoTypeIcon = 1;
inline constexpr std::uint16_t kIcoTypeCursor = 2;

struct IcoEntry {
    std::uint8_t width = 0;   // 0 stands for 256
    std::uint8_t height = 0;  // 0 stands for 256
    // Colour planes and bit count in an icon; the hot spot in a cursor.
    std::uint16_t planesOrHotSpotX = 0;
    std::uint16_t bitCountOrHotSpotY = 0;
    std::uint32_t bytes = 0;   // size of the image data
    std::uint32_t offset = 0;  // where the image data start in the file
};

struct IcoDirectory {
    bool headerRead = false;         // the buffer held the whole 6-byte header
    std::uint16_t type = 0;          // kIcoTypeIcon or kIcoTypeCursor in a real file
    std::uint16_t declaredCount = 0;  // entries the header announces
    std::vector<IcoEntry> entries;   // the entries that the buffer holds whole, in file order
};

// The offset of entry `index` in the file.
constexpr std::size_t IcoEntryOffset(std::size_t index) { return kIcoHeaderBytes + index * kIcoEntryBytes; }

// One 16-byte entry; zeros for fields that lie past the end of `entry`.
IcoEntry ReadIcoEntry(std::span<const std::uint8_t> entry);

// The header and the entries held whole in `fileStart` (the file's first bytes); a short buffer
// gives fewer entries than declared, never a read past its end.
IcoDirectory ReadIcoDirectory(std::span<const std::uint8_t> fileStart);

}  // namespace imaging
