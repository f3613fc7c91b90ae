#include "picture/dib.h"

#include "picture/dib_header.h"
#include "picture/dib_rle.h"

#include "imaging/le_bytes.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace dib {
namespace {

constexpr int kFileHeaderBytes = 14;

QByteArray ReadAt(QIODevice& device, qint64 at, qint64 length) {
    if (at < 0 || length < 0 || !device.seek(at))
        return {};
    return device.read(length);
}

// value * 255 / max, rounded to the nearest.
uchar Scale(quint64 value, quint64 max) { return uchar((value * 255 + max / 2) / max); }

// One channel of bit-field pixels, scaled from its own range to 0..255 whatever its width.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint64 max = 0;
    uchar absent = 0;            // the value of a channel without a mask
    std::vector<uchar> scaled{};  // by value, for channels of up to 16 bits
};

Channel MakeChannel(quint32 mask, uchar absent) {
    Channel channel;
    channel.mask = mask;
    channel.absent = absent;
    if (mask == 0)
        return channel;
    channel.shift = std::countr_zero(mask);
    channel.max = mask >> channel.shift;
    if (channel.max <= 0xffff) {
        channel.scaled.resize(channel.max + 1);
        for (quint64 value = 0; value <= channel.max; ++value)
            channel.scaled[value] = Scale(value, channel.max);
    }
    return channel;
}

uchar Value(const Channel& channel, quint32 pixel) {
    if (channel.mask == 0)
        return channel.absent;
    const quint32 value = (pixel & channel.mask) >> channel.shift;
    return channel.scaled.empty() ? Scale(value, channel.max) : channel.scaled[value];
}

// The colour table as opaque colours, padded with black to 256 entries so that every index
// of a picture has a colour. False when the file ends inside the table.
bool ReadColourTable(QIODevice& device, qint64 at, qint64 entries, int entryBytes, QList<QRgb>& table) {
    const QByteArray bytes = ReadAt(device, at, entries * entryBytes);
    if (bytes.size() != entries * entryBytes)
        return false;
    table.fill(qRgb(0, 0, 0), 256);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (qint64 i = 0; i < entries; ++i, p += entryBytes)
        table[i] = qRgb(p[2], p[1], p[0]);
    return true;
}

void IndexedRow(const uchar* in, int bits, int width, uchar* out) {
    if (bits == 8) {
        std::memcpy(out, in, size_t(width));
        return;
    }
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x)
        out[x] = uchar(in[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
}

void Bgr24Row(const uchar* in, int width, QRgb* out) {
    for (int x = 0; x < width; ++x, in += 3)
        out[x] = qRgb(in[2], in[1], in[0]);
}

void BitFieldRow(const uchar* in, int bits, int width, const Channel (&channels)[4], QRgb* out) {
    for (int x = 0; x < width; ++x) {
        const quint32 pixel = bits == 16 ? quint32(in[0] | in[1] << 8)
                                         : quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 |
                                               quint32(in[3]) << 24;
        in += bits / 8;
        out[x] = qRgba(Value(channels[0], pixel), Value(channels[1], pixel), Value(channels[2], pixel),
                       Value(channels[3], pixel));
    }
}

int ImageRow(const Header& header, int storedRow) {
    return header.topDown ? storedRow : header.height - 1 - storedRow;
}

QImage DecodeRows(QIODevice& device, const Header& header, qint64 bitsAt, const QList<QRgb>& table, bool alpha) {
    const qint64 rowBytes = (qint64(header.width) * header.bitCount + 7) / 8;
    const qint64 stride = (rowBytes + 3) / 4 * 4;
    // The bits are whole when they hold every pixel. The last stored row may lack its padding:
    // a file cut there has lost no pixel.
    if (device.size() - bitsAt < stride * (header.height - 1) + rowBytes || !device.seek(bitsAt))
        return {};
    const bool indexed = header.storage == Storage::Indexed;
    QImage image(header.width, header.height,
                 indexed ? QImage::Format_Indexed8 : alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (indexed)
        image.setColorTable(table);
    Channel channels[4];
    for (int i = 0; i < 4; ++i)
        channels[i] = MakeChannel(i < 3 || alpha ? header.masks[i] : 0, i < 3 ? 0 : 255);
    std::vector<uchar> row(static_cast<size_t>(stride));
    auto* in = row.data();
    for (int y = 0; y < header.height; ++y) {
        const qint64 want = y + 1 < header.height ? stride : rowBytes;
        if (device.read(reinterpret_cast<char*>(in), want) != want)
            return {};
        uchar* line = image.scanLine(ImageRow(header, y));
        auto* pixels = reinterpret_cast<QRgb*>(line);
        switch (header.storage) {
        case Storage::Indexed: IndexedRow(in, header.bitCount, header.width, line); break;
        case Storage::Bgr24: Bgr24Row(in, header.width, pixels); break;
        default: BitFieldRow(in, header.bitCount, header.width, channels, pixels); break;
        }
    }
    return image;
}

// Run-length codes are walked twice: once to learn whether they cover the picture and skip
// pixels, without memory for the picture, then to fill it.
QImage DecodeRuns(QIODevice& device, const Header& header, qint64 bitsAt, const QList<QRgb>& table) {
    const bool fourBits = header.storage == Storage::Rle4;
    if (!device.seek(bitsAt))
        return {};
    const RleWalk walk = WalkRle(device, fourBits, header.width, header.height, [](int, int, const uchar*, int) {});
    if (!walk.complete || !device.seek(bitsAt))
        return {};
    if (walk.written == qint64(header.width) * header.height) {
        QImage image(header.width, header.height, QImage::Format_Indexed8);
        if (image.isNull())
            return {};
        image.setColorTable(table);
        WalkRle(device, fourBits, header.width, header.height, [&](int row, int x, const uchar* indices, int count) {
            std::memcpy(image.scanLine(ImageRow(header, row)) + x, indices, size_t(count));
        });
        return image;
    }
    QImage image(header.width, header.height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);  // the pixels the codes skip
    WalkRle(device, fourBits, header.width, header.height, [&](int row, int x, const uchar* indices, int count) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(ImageRow(header, row))) + x;
        for (int i = 0; i < count; ++i)
            line[i] = table.at(indices[i]);
    });
    return image;
}

}  // namespace

QImage Decode(QIODevice& device, qint64 start, qint64 bitsAt, Alpha alpha) {
    Header header;
    if (!ReadHeader(ReadAt(device, start, kMaxHeaderBytes), header))
        return {};
    if (header.width > kMaxSide || header.height > kMaxSide || qint64(header.width) * header.height > kMaxPixels)
        return {};
    // The colour table lies between the header and the bits; where the bits begin earlier than
    // the declared table ends, the table is as long as fits.
    const qint64 tableAt = start + header.tableAt;
    qint64 entries = header.colours;
    if (bitsAt < tableAt)
        bitsAt = tableAt + entries * header.entryBytes;
    else
        entries = std::min(entries, (bitsAt - tableAt) / header.entryBytes);

    QList<QRgb> table;
    if (header.bitCount <= 8 &&
        !ReadColourTable(device, tableAt, std::min<qint64>(entries, 1 << header.bitCount), header.entryBytes, table))
        return {};
    if (header.storage == Storage::Rle8 || header.storage == Storage::Rle4)
        return DecodeRuns(device, header, bitsAt, table);
    const bool useAlpha = alpha == Alpha::FromMask && header.storage == Storage::BitFields && header.masks[3] != 0;
    return DecodeRows(device, header, bitsAt, table, useAlpha);
}

bool IsBmpFile(const QByteArray& head) { return head.startsWith("BM"); }

QImage DecodeFile(QIODevice& file) {
    const QByteArray head = ReadAt(file, 0, kFileHeaderBytes);
    if (head.size() != kFileHeaderBytes || !IsBmpFile(head))
        return {};
    return Decode(file, kFileHeaderBytes, imaging::Le32(head, 10), Alpha::FromMask);
}

}  // namespace dib
