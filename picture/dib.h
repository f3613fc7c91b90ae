#pragma once
// Our decoder of device-independent bitmaps, for BMP files and the bitmaps that metafiles draw.
// Every pixel of a decoded picture comes from the file or from a defined fill: pixels that
// run-length codes skip are transparent, colour-table indices past the table are black, and
// bits that end before the picture does give no picture at all.

#include <QImage>

class QIODevice;

namespace dib {

// Whether the alpha mask of bit-field pixels counts: a BMP file's picture uses it; a metafile
// draws bitmaps without alpha.
enum class Alpha { FromMask, Ignored };

// The largest pictures decoded, here and by the picture loader: enough for real large bitmaps,
// and a hostile header cannot make a decoder ask for more.
constexpr int kMaxSide = 65535;
constexpr qint64 kMaxPixels = qint64(1) << 28;

// Decodes the bitmap whose header begins at `start` in device. Its pixel bits begin at bitsAt
// (from the device's start), or right after the colour table when bitsAt lies before the table
// (pass -1 for a bitmap without a file header). Indexed
// pictures come as Indexed8 with 256 colours, others as RGB32, or ARGB32 where some pixels are
// transparent. Null for a bitmap that is not decoded here, more than 65535 pixels a side or
// 2^28 in all, or whose bits end before the picture does.
QImage Decode(QIODevice& device, qint64 start, qint64 bitsAt, Alpha alpha);

// True when head (a file's first bytes) begins like a BMP file.
bool IsBmpFile(const QByteArray& head);

// Decodes a BMP file, whose file header says where the pixel bits begin.
QImage DecodeFile(QIODevice& file);

}  // namespace dib
