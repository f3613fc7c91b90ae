#pragma once
// Device-independent bitmaps as metafile records carry them: a BITMAPINFO header, a colour
// table and the pixel bits, without a file header.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

namespace wmf {

// Decodes dib into an RGB32 picture (ARGB32 where run-length codes skip pixels, which are
// transparent), top row first. With paletteIndices the colour table holds
// 16-bit indices into palette (DIB_PAL_COLORS) instead of colours. Null for a bitmap that cannot
// be decoded or that is absurdly large.
QImage DecodeDib(const QByteArray& dib, bool paletteIndices = false, const QList<QRgb>& palette = {});

// The pixel size the DIB's header declares; empty for a header that cannot be decoded or an
// absurdly large bitmap.
QSize DibSize(const QByteArray& dib);

// True when the DIB's rows are stored bottom row first (a positive height).
bool DibIsBottomUp(const QByteArray& dib);

}  // namespace wmf
