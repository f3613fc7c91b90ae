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

// Writes picture, laid on white, to filePath at quality (0..100) with the encoder and policy of
// imaging/jpeg_file.h; a gray picture gives a one-component JPEG. The file is written under a
// temporary name in the target folder and renamed into place.
// On failure raises error 5 "Cannot save the image. GDI+ Error:" followed by the status; no
// partial file is left and an existing file at filePath is kept.
void SavePictureAsJpeg(const QImage& picture, const QString& filePath, quint8 quality);

}  // namespace jpeg
