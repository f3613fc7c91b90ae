#pragma once
// The first frame of a GIF file, checked with giflib: Qt's reader decodes a first frame whose
// image data end early and leaves the rest of the frame blank.

class QIODevice;

namespace gif {

// True when the image data of the file's first frame are whole: a code for every pixel, and
// the chain of data blocks closed by its empty block (data cut off right after the last pixel
// count as cut off too, as for every decoder that reads the blocks). Reads device from its
// start.
bool FirstFrameWhole(QIODevice& device);

}  // namespace gif
