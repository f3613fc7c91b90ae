#include "picture/dib_rle.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace dib {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// The device's bytes one by one, read a chunk at a time.
struct Bytes {
    QIODevice& device;
    QByteArray chunk{};
    qsizetype at = 0;

    bool Next(uchar& byte) {
        if (at == chunk.size()) {
            chunk = device.read(kChunkBytes);
            at = 0;
            if (chunk.isEmpty())
                return false;
        }
        byte = uchar(chunk.at(at++));
        return true;
    }
};

// Index i of a run whose indices are packed into bytes: two to a byte, high half first, with
// fourBits, else one.
uchar Index(const uchar* packed, int i, bool fourBits) {
    if (!fourBits)
        return packed[i];
    return i % 2 ? packed[i / 2] & 0x0f : packed[i / 2] >> 4;
}

}  // namespace

RleWalk WalkRle(QIODevice& device, bool fourBits, int width, int height, const SpanSink& sink) {
    Bytes in{device};
    RleWalk walk;
    qint64 x = 0;
    qint64 row = 0;
    uchar run[256];
    uchar packed[256];
    // Hands the first count indices of run to the sink, as far as they lie inside the picture.
    auto put = [&](int count) {
        if (row < height && x < width) {
            const int inside = int(std::min<qint64>(count, width - x));
            sink(int(row), int(x), run, inside);
            walk.written += inside;
        }
        x += count;
    };
    while (row < height) {
        uchar first = 0;
        uchar second = 0;
        if (!in.Next(first) || !in.Next(second))
            break;
        if (first > 0) {
            // Encoded run: `first` pixels of one index (of two alternating ones with four bits).
            for (int i = 0; i < first; ++i)
                run[i] = fourBits ? (i % 2 ? second & 0x0f : second >> 4) : second;
            put(first);
        } else if (second == 0) {  // end of line
            x = 0;
            ++row;
        } else if (second == 1) {  // end of bitmap
            walk.complete = true;
            return walk;
        } else if (second == 2) {  // delta: right and on to later rows
            uchar right = 0;
            uchar down = 0;
            if (!in.Next(right) || !in.Next(down))
                break;
            x += right;
            row += down;
        } else {
            // Absolute run of `second` indices, padded to a whole number of 16-bit words.
            const int bytes = fourBits ? (second + 1) / 2 : second;
            bool whole = true;
            for (int i = 0; i < bytes + bytes % 2 && whole; ++i)
                whole = in.Next(packed[i]);
            if (!whole)
                break;
            for (int i = 0; i < second; ++i)
                run[i] = Index(packed, i, fourBits);
            put(second);
        }
    }
    // Without an end-of-bitmap code the codes are whole only when they went past the last row, or
    // to its end; codes that stop inside it (or an end of line or delta that only led into it)
    // have lost the rest of the picture.
    walk.complete = row >= height || (row == height - 1 && x >= width);
    return walk;
}

}  // namespace dib
