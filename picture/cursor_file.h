#pragma once
// Pointer images from Windows cursor (.CUR) and icon (.ICO) files.

#include <QImage>
#include <QPoint>
#include <QString>

class QByteArray;

namespace picture {

struct CursorImage {
    QImage image;
    QPoint hotSpot;  // within image
};

// The hot spot that a .CUR file's first entry names; (0, 0) for an icon file or a header too
// short to hold one.
QPoint HotSpotOf(const QByteArray& fileStart);

// The first image of a .CUR or .ICO file with its hot spot. Raises 53 when the file is missing
// and 481 "Invalid picture" when it is not a cursor or icon that can be read.
CursorImage LoadCursorFile(const QString& path);

}  // namespace picture
