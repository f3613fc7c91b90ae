#pragma once
// Writes a picture to a JPEG file at a given quality on libjpeg-turbo.

#include <QString>

class QImage;

namespace jpeg {

// Status values of the writer's steps, as the imaging library reports them.
enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    Win32Error = 7,
};

// Writes picture to filePath at quality (0..100; passed to the encoder unchanged): baseline
// JFIF, 4:2:0 chroma below quality 90 and 4:4:4 from 90, optimised Huffman tables up to 64
// megapixels; a gray picture gives a one-component JPEG.
// The file is written under a temporary name in the target folder and renamed into place.
// On failure raises error 5 "Cannot save the image. GDI+ Error:" followed by the status; no
// partial file is left and an existing file at filePath is kept.
void SavePictureAsJpeg(const QImage& picture, const QString& filePath, quint8 quality);

}  // namespace jpeg
