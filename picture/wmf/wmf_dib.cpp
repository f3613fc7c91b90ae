#include "picture/wmf/wmf_dib.h"

#include "imaging/le_bytes.h"

#include <QBuffer>
#include <QImageReader>

namespace wmf {
namespace {

using imaging::Le16;
using imaging::Le32;
using imaging::PutLe32;

constexpr int kFileHeaderBytes = 14;
constexpr qint64 kMaxDibPixels = qint64(1) << 25;
constexpr int kMaxDibSide = 32767;
constexpr int kAllocationLimitMb = 512;

struct Info {
    quint32 headerBytes = 0;
    qint32 width = 0;
    qint32 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    qint64 colours = 0;       // entries in the colour table
    int entryBytes = 4;       // bytes per colour-table entry
    int maskBytes = 0;        // bit-field masks after a 40-byte header
};

bool ReadInfo(const QByteArray& dib, Info& info) {
    info.headerBytes = Le32(dib, 0);
    if (info.headerBytes == 12) {
        info.width = Le16(dib, 4);
        info.height = qint16(Le16(dib, 6));
        info.bitCount = Le16(dib, 10);
        info.entryBytes = 3;
        info.colours = info.bitCount <= 8 ? qint64(1) << info.bitCount : 0;
    } else if (info.headerBytes >= 40 && info.headerBytes <= 124) {
        info.width = qint32(Le32(dib, 4));
        info.height = qint32(Le32(dib, 8));
        info.bitCount = Le16(dib, 14);
        info.compression = Le32(dib, 16);
        const quint32 used = Le32(dib, 32);
        info.colours = used ? qint64(used) : (info.bitCount <= 8 ? qint64(1) << info.bitCount : 0);
        if (info.headerBytes == 40 && info.compression == 3)
            info.maskBytes = 12;
        else if (info.headerBytes == 40 && info.compression == 6)
            info.maskBytes = 16;
    } else {
        return false;
    }
    if (info.bitCount == 0 || info.bitCount > 32 || info.colours > 65536)
        return false;
    const qint64 width = info.width;
    const qint64 height = info.height < 0 ? -qint64(info.height) : info.height;
    return width > 0 && height > 0 && width <= kMaxDibSide && height <= kMaxDibSide &&
           width * height <= kMaxDibPixels;
}

}  // namespace

QSize DibSize(const QByteArray& dib) {
    Info info;
    if (!ReadInfo(dib, info))
        return {};
    return QSize(info.width, info.height < 0 ? -info.height : info.height);
}

bool DibIsBottomUp(const QByteArray& dib) {
    Info info;
    return ReadInfo(dib, info) && info.height > 0;
}

QImage DecodeDib(const QByteArray& dib, bool paletteIndices, const QList<QRgb>& palette) {
    Info info;
    if (!ReadInfo(dib, info))
        return {};
    QByteArray body = dib;
    const int tableAt = int(info.headerBytes) + info.maskBytes;
    if (paletteIndices && info.colours > 0) {
        // Replace the 16-bit indices by the colours of the selected palette (gray ramp without one).
        QByteArray table;
        table.reserve(int(info.colours) * info.entryBytes);
        for (int i = 0; i < info.colours; ++i) {
            const int index = Le16(dib, tableAt + 2 * i);
            QRgb colour;
            if (index < palette.size())
                colour = palette.at(index);
            else
                colour = qRgb(index & 0xff, index & 0xff, index & 0xff);
            table.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
            if (info.entryBytes == 4)
                table.append('\0');
        }
        body = dib.left(tableAt) + table + dib.mid(tableAt + int(info.colours) * 2);
    }
    const qint64 bitsAt = kFileHeaderBytes + qint64(tableAt) + info.colours * info.entryBytes;
    QByteArray file(kFileHeaderBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, quint32(kFileHeaderBytes + body.size()));
    PutLe32(file, 10, quint32(bitsAt));
    file += body;

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(kAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace wmf
