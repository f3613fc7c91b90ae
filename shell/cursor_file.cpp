/*
 * Loads a cursor file as an image together with its hot spot. LoadCursorFile peeks at the file's
 * header without consuming it, lets Qt's "ico" reader decode the image, then takes the hot spot
 * from the header through HotSpotOf and clamps it inside the image.
 */
#include "shell/cursor_file.h"

#include "platform/error_record.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace pointer {

namespace {

constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kCursorType = 2;

}  // namespace

QPoint HotSpotOf(const QByteArray& fileStart) {
    // The header needs 22 bytes, the 6-byte directory plus one 16-byte entry; anything shorter
    // gives (0, 0).
    if (fileStart.size() < kDirectorySize + kEntrySize)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(fileStart.constData());
    // Type 2 marks a cursor, and the image count at offset 4 must not be zero; icons (type 1) get
    // (0, 0).
    if (qFromLittleEndian<quint16>(bytes + 2) != kCursorType || qFromLittleEndian<quint16>(bytes + 4) == 0)
        return {};
    const uchar* entry = bytes + kDirectorySize;
    // In a cursor entry, offsets 4 and 6 hold the hot spot's x and y, and only the first entry is
    // used.
    return {qFromLittleEndian<quint16>(entry + 4), qFromLittleEndian<quint16>(entry + 6)};
}

CursorImage LoadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        errors::Raise(errors::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        errors::Raise(errors::InvalidPicture);
    // Peek leaves the read position at the start, so the reader still sees the whole file.
    const QByteArray header = file.peek(kDirectorySize + kEntrySize);
    QImageReader reader(&file, "ico");
    CursorImage cursor;
    if (!reader.read(&cursor.image) || cursor.image.isNull())
        errors::Raise(errors::InvalidPicture);
    const QPoint hotSpot = HotSpotOf(header);
    // A hot spot beyond the decoded image is pulled onto its last column or row.
    cursor.hotSpot = QPoint(qBound(0, hotSpot.x(), cursor.image.width() - 1),
                            qBound(0, hotSpot.y(), cursor.image.height() - 1));
    return cursor;
}

}  // namespace pointer
