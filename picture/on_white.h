#pragma once
// Pictures laid on white, in the two layouts the JPEG writer takes whole.

#include <QImage>

namespace picture {

// Lays transparent pixels on white and settles on Grayscale8 for gray sources (a gray format,
// or a palette of grays) and RGB32 for everything else. 32-bit pictures are changed in place
// when not shared. Null when memory runs out.
QImage FlattenOnWhite(QImage image);

}  // namespace picture
