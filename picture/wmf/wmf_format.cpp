/*
 * Parses the framing of a Windows metafile held in memory. ReadLayout checks the optional
 * placeable header and the standard header, walks the records once to find where they end and the
 * first window extent and origin, and derives the output pixel size, raising 481 on a broken file.
 * NextRecord then steps through the records inside that Layout, handing each one as a Params view
 * into data, which must stay alive and unchanged while the view is used.
 */
#include "picture/wmf/wmf_format.h"

#include "picture/error_record.h"

#include "imaging/le_bytes.h"

#include <cmath>

namespace wmf {
namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableHeaderBytes = 22;
constexpr int kMetafileHeaderWords = 9;

using imaging::Le16;
using imaging::Le32;

bool MetafileHeaderAt(const QByteArray& data, qsizetype at) {
    // The standard header is 9 words, 18 bytes; a shorter remainder cannot hold one.
    if (data.size() < at + 2 * kMetafileHeaderWords)
        return false;
    const quint16 type = Le16(data, at);
    const quint16 headerWords = Le16(data, at + 2);
    const quint16 version = Le16(data, at + 4);
    return (type == 1 || type == 2) && headerWords == kMetafileHeaderWords && (version == 0x0100 || version == 0x0300);
}

bool PlaceableKey(const QByteArray& data) {
    return data.size() >= 4 && Le32(data, 0) == kPlaceableKey;
}

// Scales size down so that neither side exceeds maxSide; each side stays at least 1.
QSize Capped(double width, double height, int maxSide) {
    // Only the longer side is compared, so both sides shrink by one factor and keep their ratio:
    // 4000 by 1000 with maxSide 2000 becomes 2000 by 500.
    const double longer = std::max(width, height);
    if (longer > maxSide) {
        width = width * maxSide / longer;
        height = height * maxSide / longer;
    }
    // Rounding can reach 0 for a thin picture: 1 by 5000 capped to 2000 gives 0.4 by 2000, and the
    // clamp lifts the 0 to 1.
    return QSize(std::clamp(int(std::lround(width)), 1, maxSide), std::clamp(int(std::lround(height)), 1, maxSide));
}

}  // namespace

quint16 Params::u16(int word) const {
    // A word past the parameters reads as 0: with 4 parameter bytes, words 0 and 1 are read and
    // word 2 gives 0.
    if (word < 0 || 2 * qint64(word) + 2 > bytes_)
        return 0;
    return Le16(std::span(data_, std::size_t(bytes_)), 2 * std::size_t(word));
}

QByteArray Params::tail(int word) const {
    // Copies from that word to the end of the parameters; a start at or past the end gives an
    // empty array.
    if (word < 0 || 2 * qint64(word) >= bytes_)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data_) + 2 * word, bytes_ - 2 * word);
}

bool NextRecord(const QByteArray& data, const Layout& layout, qsizetype& at, Record& record) {
    // The cursor must lie within the records ReadLayout found, with room for the 6-byte size and
    // function prefix.
    if (at < layout.firstRecord || at + 6 > layout.endOfRecords || layout.endOfRecords > data.size())
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + at;
    // Record sizes count 16-bit words; 3 words is the bare prefix with no parameters.
    const qint64 length = qint64(Le32(data, at)) * 2;
    // A size under 3 words would not move the cursor past its own prefix, and a record crossing
    // endOfRecords is refused.
    if (length < 6 || at + length > layout.endOfRecords)
        return false;
    record.function = Le16(data, at + 4);
    record.params = Params(bytes + 6, int(length - 6));
    at += length;
    return true;
}

bool LooksLikeMetafile(const QByteArray& data) { return PlaceableKey(data) || MetafileHeaderAt(data, 0); }

Layout ReadLayout(const QByteArray& data, int maxSide) {
    Layout layout;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 0;
    QRect box;
    double unitsPerInch = 0;
    // After the key, the placeable header holds a box of four signed 16-bit values at bytes 6 to
    // 13 and units per inch at 14; the standard header starts after its 22 bytes.
    if (PlaceableKey(data)) {
        if (data.size() < kPlaceableHeaderBytes)
            errors::Raise(errors::InvalidPicture);
        layout.placeable = true;
        const qint16 left = qint16(Le16(data, 6)), top = qint16(Le16(data, 8));
        const qint16 right = qint16(Le16(data, 10)), bottom = qint16(Le16(data, 12));
        box = QRect(QPoint(left, top), QSize(right - left, bottom - top));
        unitsPerInch = Le16(data, 14);
        at = kPlaceableHeaderBytes;
    }
    if (!MetafileHeaderAt(data, at))
        errors::Raise(errors::InvalidPicture);
    // objectCount is the sixth word of the standard header.
    layout.objectCount = Le16(data, at + 10);
    at += 2 * kMetafileHeaderWords;
    layout.firstRecord = at;

    bool ended = false;
    bool haveWindowOrigin = false;
    bool haveWindowExtent = false;
    QPoint firstOrigin;
    QSize firstExtent;
    // Every record is visited, but only the first usable window extent and origin are kept; later
    // ones do not change the size.
    while (at + 6 <= data.size()) {
        const quint32 words = Le32(data, at);
        const quint16 function = Le16(data, at + 4);
        if (function == EndOfFile) {
            ended = true;
            break;
        }
        // A record is at least its size and function; one that runs past the file is a broken file.
        if (words < 3 || qint64(words) * 2 > data.size() - at)
            errors::Raise(errors::InvalidPicture);
        // endOfRecords ends up after the last record before the end-of-file record, which is where
        // NextRecord stops.
        layout.endOfRecords = at + qint64(words) * 2;
        const Params params(bytes + at + 6, int(qint64(words) * 2 - 6));
        // A zero extent on either axis is passed over so a later nonzero one can still set the
        // size; parameters are stored y first, so s16(1) is the x value.
        if (function == SetWindowExt && !haveWindowExtent && params.s16(0) != 0 && params.s16(1) != 0) {
            haveWindowExtent = true;
            firstExtent = QSize(params.s16(1), params.s16(0));
        } else if (function == SetWindowOrg && !haveWindowOrigin) {
            haveWindowOrigin = true;
            firstOrigin = QPoint(params.s16(1), params.s16(0));
        }
        at += qint64(words) * 2;
    }
    // Without an end-of-file record the file must end on a record boundary.
    if (!ended && at != data.size())
        errors::Raise(errors::InvalidPicture);
    // The max keeps endOfRecords no lower than firstRecord, so a file with no records gives an
    // empty range and NextRecord returns false at once.
    layout.endOfRecords = std::max(layout.endOfRecords, layout.firstRecord);

    if (layout.placeable && box.width() != 0 && box.height() != 0) {
        if (unitsPerInch <= 0)
            unitsPerInch = 1440;
        // Box units become pixels at 96 per inch: a box 2880 units wide at 1440 per inch gives 192
        // pixels.
        layout.size = Capped(std::abs(box.width()) * 96.0 / unitsPerInch, std::abs(box.height()) * 96.0 / unitsPerInch,
                             maxSide);
        layout.windowOrigin = box.topLeft();
        layout.windowExtent = box.size();
    } else if (haveWindowExtent) {
        // Without a placeable box one window unit is one pixel: an extent of -500 by 300 gives 500
        // by 300, while the signed extent is kept in windowExtent.
        layout.size = Capped(std::abs(firstExtent.width()), std::abs(firstExtent.height()), maxSide);
        layout.windowOrigin = haveWindowOrigin ? firstOrigin : QPoint();
        layout.windowExtent = firstExtent;
    } else {
        // Neither a placeable box nor a window extent gives a size to draw at, so the file is
        // refused.
        errors::Raise(errors::InvalidPicture);
    }
    return layout;
}

}  // namespace wmf
