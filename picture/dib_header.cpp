/*
 * Reads a device-independent bitmap's header into a Header, choosing the field layout by the
 * header's own byte count: 12-byte core headers with 16-bit fields, or Windows and OS/2 2.x
 * headers with 32-bit ones, with masks from offset 40 for bit fields. SetStorage then maps
 * compression and bit count onto a Storage, checking each mask with MaskFits. Header is reset
 * first, so a false return may leave it partly filled.
 */
#include "picture/dib_header.h"

#include "imaging/le_bytes.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace dib {
namespace {

using imaging::Le16;
using imaging::Le32;

constexpr quint32 kCoreBytes = 12;
constexpr quint32 kInfoBytes = 40;

enum Compression : quint32 { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

bool IsWindowsHeader(quint32 bytes) {
    return bytes == kInfoBytes || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

// Sizes from 16 to 64 other than 40, 52 and 56 count as OS/2 2.x.
bool IsOs2Header(quint32 bytes) { return bytes >= 16 && bytes <= 64 && !IsWindowsHeader(bytes); }

// A mask is one run of set bits inside the pixel, or zero.
bool MaskFits(quint32 mask, int bitCount) {
    if (mask == 0)
        return true;
    if (bitCount < 32 && mask >> bitCount)
        return false;
    const quint32 run = mask >> std::countr_zero(mask);
    // Adding one clears every bit only when run is all ones: 0x03e0 shifts to 0x1f, and 0x1f &
    // 0x20 is 0; 0x05 gives 0x05 & 0x06 = 4, so it is refused.
    return (run & (run + 1)) == 0;
}

// Storage and masks of the pixel format; false for a combination not decoded here.
bool SetStorage(quint32 compression, Header& header) {
    const int bits = header.bitCount;
    switch (compression) {
    case Plain:
        if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
            header.storage = Storage::Indexed;
        } else if (bits == 24) {
            header.storage = Storage::Bgr24;
        } else if (bits == 16 || bits == 32) {
            header.storage = Storage::BitFields;
            header.masks = bits == 16 ? std::array<quint32, 4>{0x7c00, 0x03e0, 0x001f, 0}
                                      : std::array<quint32, 4>{0xff0000, 0x00ff00, 0x0000ff, 0};
        } else {
            return false;
        }
        return true;
    case Rle8:
        header.storage = Storage::Rle8;
        return bits == 8;
    case Rle4:
        header.storage = Storage::Rle4;
        return bits == 4;
    case BitFields:
    case AlphaBitFields:
        header.storage = Storage::BitFields;
        // Every mask, a zero alpha mask included, must be one run of bits within the pixel width.
        for (quint32 mask : header.masks)
            if (!MaskFits(mask, bits))
                return false;
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

}  // namespace

bool ReadHeader(const QByteArray& data, Header& header) {
    header = Header{};
    const quint32 bytes = Le32(data, 0);
    header.headerBytes = bytes;
    // The whole declared header must be present before any of its fields is read.
    if (data.size() < qint64(bytes))
        return false;
    qint32 height = 0;
    int planes = 0;
    quint32 compression = Plain;
    quint32 used = 0;
    if (bytes == kCoreBytes) {
        header.width = Le16(data, 4);
        // The height is signed, so a negative value marks rows stored top first.
        height = qint16(Le16(data, 6));
        planes = Le16(data, 8);
        header.bitCount = Le16(data, 10);
        header.entryBytes = 3;
        header.tableAt = kCoreBytes;
    } else if (IsWindowsHeader(bytes) || IsOs2Header(bytes)) {
        // OS/2 2.x headers are Windows headers cut short: missing fields read as zero.
        const QByteArray fields = data.left(bytes);
        header.width = qint32(Le32(fields, 4));
        height = qint32(Le32(fields, 8));
        planes = Le16(fields, 12);
        header.bitCount = Le16(fields, 14);
        compression = Le32(fields, 16);
        used = Le32(fields, 32);
        header.tableAt = bytes;
        if (IsOs2Header(bytes) && compression > Rle4)
            return false;  // OS/2's Huffman and 24-bit run lengths
        if (compression == BitFields || compression == AlphaBitFields) {
            // The masks follow a 40-byte header (four with alpha bit fields); longer headers
            // hold them, the alpha mask from 56 bytes on.
            const bool alpha = bytes >= 56 || (bytes == kInfoBytes && compression == AlphaBitFields);
            const int count = alpha ? 4 : 3;
            if (bytes == kInfoBytes)
                header.tableAt = kInfoBytes + 4 * count;
            if (data.size() < std::max<qint64>(header.tableAt, kInfoBytes + 4 * count))
                return false;
            for (int i = 0; i < count; ++i)
                header.masks[i] = Le32(data, kInfoBytes + 4 * i);
        }
    } else {
        return false;
    }
    // The most negative height is refused because negating it would overflow qint32.
    if (planes != 1 || header.width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return false;
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    if (!SetStorage(compression, header))
        return false;
    // A used-colours count of zero means the full table for the bit depth, so 8 bits gives 256
    // entries; deeper pixels declare none unless the count is set.
    header.colours = used ? qint64(used) : header.bitCount <= 8 ? qint64(1) << header.bitCount : 0;
    return true;
}

}  // namespace dib
