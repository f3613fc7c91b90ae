#include "filelist/drag_pointer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace dragpointer {

namespace {

inline constexpr qsizetype kHeaderSize = 6;
inline constexpr qsizetype kEntrySize = 16;
inline constexpr quint16 kIconType = 1;
inline constexpr quint16 kCursorType = 2;
// A drag pointer file is tiny; anything larger is not read.
inline constexpr qint64 kMaxFileSize = 1 << 20;

quint16 Word(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

void SetWord(QByteArray& data, qsizetype offset, quint16 value) {
    qToLittleEndian<quint16>(value, data.data() + offset);
}

}  // namespace

QString DefaultPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/drag.ico"); }

QCursor Load(const QString& path) {
    const QCursor fallback(Qt::DragMoveCursor);
    QFile file(path);
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return fallback;
    QByteArray data = file.readAll();
    if (data.size() < kHeaderSize + kEntrySize || Word(data, 0) != 0)
        return fallback;
    const quint16 type = Word(data, 2);
    const quint16 count = Word(data, 4);
    if ((type != kIconType && type != kCursorType) || count == 0 ||
        data.size() < kHeaderSize + count * kEntrySize)
        return fallback;

    // A cursor file keeps its hot spot where an icon keeps planes and bit count; an icon
    // points with its top left corner. The image reader knows the icon layout only, so it
    // reads a copy relabelled as an icon.
    QPoint hotSpot(0, 0);
    if (type == kCursorType) {
        hotSpot = QPoint(Word(data, kHeaderSize + 4), Word(data, kHeaderSize + 6));
        SetWord(data, 2, kIconType);
        for (int i = 0; i < count; ++i) {
            SetWord(data, kHeaderSize + i * kEntrySize + 4, 1);
            SetWord(data, kHeaderSize + i * kEntrySize + 6, 0);
        }
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();  // the first image of the file
    if (image.isNull())
        return fallback;
    if (hotSpot.x() >= image.width() || hotSpot.y() >= image.height())
        hotSpot = QPoint(0, 0);
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

}  // namespace dragpointer
