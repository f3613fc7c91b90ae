/*
 * Reads the first image of a cursor or icon file with Qt's ico reader and adds the hot spot named
 * by the directory's first entry, kept inside the image.
 */
#include "picture/cursor_file.h"

#include "picture/error_record.h"

#include "imaging/ico_directory.h"
#include "imaging/le_bytes.h"

#include <QFile>
#include <QImageReader>

namespace picture {

QPoint HotSpotOf(const QByteArray& fileStart) {
    const imaging::IcoDirectory directory = imaging::ReadIcoDirectory(imaging::BytesOf(fileStart));
    if (directory.type != imaging::kIcoTypeCursor || directory.entries.empty())
        return {};
    const imaging::IcoEntry& first = directory.entries.front();
    // Cursor entries hold the hot spot's x and y in the icon's planes and bit-count fields.
    return {first.planesOrHotSpotX, first.bitCountOrHotSpotY};
}

CursorImage LoadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        errors::Raise(errors::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        errors::Raise(errors::InvalidPicture);
    const QByteArray header = file.peek(imaging::IcoEntryOffset(1));
    QImageReader reader(&file, "ico");
    CursorImage cursor;
    if (!reader.read(&cursor.image) || cursor.image.isNull())
        errors::Raise(errors::InvalidPicture);
    const QPoint hotSpot = HotSpotOf(header);
    // Clamping keeps the hot spot inside the image: a hot spot of (40, 5) on a 32-pixel-wide image
    // becomes (31, 5).
    cursor.hotSpot = QPoint(qBound(0, hotSpot.x(), cursor.image.width() - 1),
                            qBound(0, hotSpot.y(), cursor.image.height() - 1));
    return cursor;
}

}  // namespace picture
