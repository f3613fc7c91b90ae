/*
 * Turns a picture into a JPEG file: the picture is first brought to a layout the encoder reads row
 * by row, then each scan line goes to the encoder and the file is committed. Save reports failures
 * as status numbers, and SavePictureAsJpeg turns any status but Ok into a raised error 5 whose
 * description ends with that number.
 */
#include "picture/jpeg_writer.h"

#include "picture/error_record.h"
#include "picture/on_white.h"

#include "imaging/jpeg_file.h"

#include <QFile>
#include <QImage>

#include <new>

namespace jpeg {
namespace {

// The picture in one of the layouts the encoder reads directly (RGB32, RGB888, Grayscale8),
// laid on white; any other layout is converted once.
QImage EncoderReady(const QImage& picture) {
    // RGB888 carries no alpha and the encoder reads it as is, so it skips flattening.
    if (picture.format() == QImage::Format_RGB888)
        return picture;  // shared, not copied
    return picture::FlattenOnWhite(picture);
}

imaging::JpegInput InputOf(const QImage& ready) {
    switch (ready.format()) {
    case QImage::Format_Grayscale8:
        return imaging::JpegInput::Gray8;
    case QImage::Format_RGB888:
        return imaging::JpegInput::Rgb8;
    default:  // RGB32: 0xffRRGGBB in host order
        // RGB32 keeps each pixel as a 32-bit word, so on little-endian hosts its bytes lie in
        // memory as blue, green, red, padding, and on big-endian hosts as padding, red, green,
        // blue.
        return QSysInfo::ByteOrder == QSysInfo::BigEndian ? imaging::JpegInput::Xrgb8 : imaging::JpegInput::Bgrx8;
    }
}

// Create and Write failures map to 7, memory to 3, and encoder errors fall through to 1.
int StatusOf(imaging::JpegError::Kind kind) {
    switch (kind) {
    case imaging::JpegError::Kind::Create:
    case imaging::JpegError::Kind::Write:
        return Win32Error;
    case imaging::JpegError::Kind::OutOfMemory:
        return OutOfMemory;
    case imaging::JpegError::Kind::Encoder:
        break;
    }
    return GenericError;
}

int Save(const QImage& picture, const QString& filePath, quint8 quality) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return InvalidParameter;
    // quality is unsigned, so only values above 100 are out of range.
    if (quality > 100)
        return InvalidParameter;

    const QImage ready = EncoderReady(picture);
    // FlattenOnWhite gives a null image when memory runs out, hence OutOfMemory here.
    if (ready.isNull())
        return OutOfMemory;
    try {
        imaging::JpegFile file(QFile::encodeName(filePath).toStdString(), std::uint32_t(ready.width()),
                               std::uint32_t(ready.height()), InputOf(ready), quality);
        for (int y = 0; y < ready.height(); ++y)
            file.WriteRow(ready.constScanLine(y));
        // Commit is reached only when every row was written without an exception.
        file.Commit();
    } catch (const imaging::JpegError& error) {
        return StatusOf(error.kind);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return Ok;
}

}  // namespace

void SavePictureAsJpeg(const QImage& picture, const QString& filePath, quint8 quality) {
    const int status = Save(picture, filePath, quality);
    if (status != Ok)
        errors::Raise(errors::InvalidProcedureCall,
                      QStringLiteral("Cannot save the image. GDI+ Error:") + QString::number(status));
}

}  // namespace jpeg
