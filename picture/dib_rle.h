#pragma once
// Run-length coded bitmap bits (8-bit and 4-bit indices): the codes walked in stored row order.

#include <QtGlobal>

#include <functional>

class QIODevice;

namespace dib {

// Receives count indices for the pixels from (x, row) on; row counts in stored order, and
// every span lies inside the picture.
using SpanSink = std::function<void(int row, int x, const uchar* indices, int count)>;

struct RleWalk {
    bool complete = false;  // the codes cover the picture (see WalkRle)
    qint64 written = 0;     // pixels written; the others are skipped by the codes
};

// Walks the codes that device holds from its current position, for a picture of width x height
// with fourBits or 8-bit indices. Pixels that runs put past the end of a row, or past the last
// row, are dropped. The codes are complete when they end with their end-of-bitmap code or when
// they have gone to the end of the last row; data that runs out before that has lost part of
// the picture.
RleWalk WalkRle(QIODevice& device, bool fourBits, int width, int height, const SpanSink& sink);

}  // namespace dib
