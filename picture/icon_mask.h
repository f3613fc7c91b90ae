#pragma once
// The transparency mask (AND bitmap) of the bitmap entries of an icon file.

#include <QImage>

class QIODevice;

namespace picture {

// Lays the pixels that the AND mask of icon entry `entry` marks transparent on white, for
// bitmap entries below 32 bits (those carry no alpha of their own). Leaves image unchanged
// for PNG entries, 32-bit entries, or a mask that does not fit the file or the image.
void ApplyIconMask(QIODevice& file, int entry, QImage& image);

}  // namespace picture
