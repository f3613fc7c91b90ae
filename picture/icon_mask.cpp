/*
 * Reads an icon entry's directory record and bitmap header straight from the file, finds the 1-bit
 * AND mask after the colour table and XOR bitmap, and paints each masked pixel opaque white. The
 * device position is restored after the reads, and any mismatch leaves the image as it is.
 */
#include "picture/icon_mask.h"

#include "imaging/ico_directory.h"
#include "imaging/le_bytes.h"

#include <QIODevice>

namespace picture {
namespace {

using imaging::Le16;
using imaging::Le32;

QByteArray ReadAt(QIODevice& file, qint64 at, qint64 length) {
    if (at < 0 || length < 0 || !file.seek(at))
        return {};
    return file.read(length);
}

}  // namespace

void ApplyIconMask(QIODevice& file, int entry, QImage& image) {
    const qint64 position = file.pos();
    const QByteArray directory = ReadAt(file, qint64(imaging::IcoEntryOffset(entry)), imaging::kIcoEntryBytes);
    const qint64 offset = imaging::ReadIcoEntry(imaging::BytesOf(directory)).offset;
    const QByteArray header = ReadAt(file, offset, 40);
    file.seek(position);
    const quint32 headerBytes = Le32(header, 0);
    if (directory.size() != qsizetype(imaging::kIcoEntryBytes) || header.size() != 40 || headerBytes != 40)
        return;  // a PNG entry, or a header this code does not read
    const qint64 width = qint32(Le32(header, 4));
    const qint64 height = qint32(Le32(header, 8)) / 2;  // the DIB height counts both bitmaps
    const int bitCount = Le16(header, 14);
    const quint32 compression = Le32(header, 16);
    if (bitCount >= 32 || bitCount == 0 || compression != 0 || width != image.width() || height != image.height())
        return;
    const qint64 used = Le32(header, 32);
    // Table entries are 4 bytes; at 8 bits a used count of 0 means 256 colours and 1000 is capped
    // at 256, and above 8 bits there is no table.
    const qint64 colours = bitCount <= 8 ? (used ? std::min<qint64>(used, 256) : qint64(1) << bitCount) : 0;
    // Rows are padded to 4 bytes: width 20 at 4 bits is 80 bits, rounded up to 96, so 12 bytes per
    // row, while its mask row is 4 bytes.
    const qint64 xorStride = ((width * bitCount + 31) / 32) * 4;
    const qint64 maskStride = ((width + 31) / 32) * 4;
    const qint64 maskAt = offset + headerBytes + colours * 4 + xorStride * height;
    const QByteArray mask = ReadAt(file, maskAt, maskStride * height);
    file.seek(position);
    if (mask.size() != maskStride * height)
        return;
    // ARGB32 makes each pixel one QRgb word that the loop can write directly.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return;
    for (int y = 0; y < height; ++y) {
        // Mask rows are stored bottom row first, so image row y reads stored row height-1-y; bit 7
        // of each byte is the leftmost pixel.
        const auto* row = reinterpret_cast<const uchar*>(mask.constData()) + (height - 1 - y) * maskStride;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                line[x] = qRgba(255, 255, 255, 255);
    }
}

}  // namespace picture
