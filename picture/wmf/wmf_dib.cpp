#include "picture/wmf/wmf_dib.h"

#include "picture/dib.h"
#include "picture/dib_header.h"

#include "imaging/le_bytes.h"

#include <QBuffer>

namespace wmf {
namespace {

constexpr qint64 kMaxDibPixels = qint64(1) << 25;
constexpr int kMaxDibSide = 32767;
constexpr qint64 kMaxColours = 65536;

// The header of a bitmap that a metafile may draw: one the decoder reads, of a bounded size.
bool ReadInfo(const QByteArray& dib, dib::Header& header) {
    return dib::ReadHeader(dib.left(dib::kMaxHeaderBytes), header) && header.colours <= kMaxColours &&
           header.width <= kMaxDibSide && header.height <= kMaxDibSide &&
           qint64(header.width) * header.height <= kMaxDibPixels;
}

}  // namespace

QSize DibSize(const QByteArray& dib) {
    dib::Header header;
    if (!ReadInfo(dib, header))
        return {};
    return QSize(header.width, header.height);
}

bool DibIsBottomUp(const QByteArray& dib) {
    dib::Header header;
    return ReadInfo(dib, header) && !header.topDown;
}

QImage DecodeDib(const QByteArray& dib, bool paletteIndices, const QList<QRgb>& palette) {
    dib::Header header;
    if (!ReadInfo(dib, header))
        return {};
    QByteArray body = dib;
    if (paletteIndices && header.colours > 0) {
        // Replace the 16-bit indices by the colours of the selected palette (gray ramp without one).
        const int tableAt = int(header.tableAt);
        QByteArray table;
        table.reserve(int(header.colours) * header.entryBytes);
        for (int i = 0; i < header.colours; ++i) {
            const int index = imaging::Le16(dib, tableAt + 2 * i);
            QRgb colour;
            if (index < palette.size())
                colour = palette.at(index);
            else
                colour = qRgb(index & 0xff, index & 0xff, index & 0xff);
            table.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
            if (header.entryBytes == 4)
                table.append('\0');
        }
        body = dib.left(tableAt) + table + dib.mid(tableAt + int(header.colours) * 2);
    }
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    // A metafile draws the bitmap's colours without alpha; pixels that run-length codes skip stay
    // transparent, so a plain copy leaves what lies below them. Raster operations that combine
    // with what lies below take such a pixel as black.
    const QImage image = dib::Decode(buffer, 0, -1, dib::Alpha::Ignored);
    if (image.isNull())
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace wmf
