#pragma once
// The system picture loader: BMP, GIF (first frame), ICO (largest image) and Windows
// metafiles (played by our own player, picture/wmf/wmf_player.h), decided by content, with
// transparent pixels laid on white.

#include <QImage>
#include <QString>

namespace picture {

// Raises 53 "File not found" for a missing file, 481 "Invalid picture" for one it cannot read.
QImage LoadPicture(const QString& path);

}  // namespace picture
