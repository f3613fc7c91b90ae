#include "picture/jpeg_writer.h"

#include "picture/error_record.h"
#include "picture/on_white.h"

#include <QImage>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace jpeg {
namespace {

// Largest picture (in pixels) written with optimised Huffman tables: 64 megapixels.
constexpr qint64 kOptimiseLimitPixels = qint64(64) << 20;

// The picture's rows as the encoder reads them, as plain data: the encode runs under
// setjmp/longjmp, so nothing with a destructor may live in its frame.
struct PixelPlan {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    J_COLOR_SPACE inputSpace = JCS_RGB;
    int inputComponents = 3;
    bool gray = false;  // a one-component JPEG
};

constexpr int kOutputChunk = 64 * 1024;

// The encoder's error manager: jumps back to the encode instead of exiting, prints nothing.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int status;  // set before jumping: the writer status of the failure
};

struct Destination {
    jpeg_destination_mgr pub;
    QIODevice* device;
    JOCTET* buffer;
    bool writeFailed;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->status == Ok)
        err->status = err->pub.msg_code == JERR_OUT_OF_MEMORY ? OutOfMemory : GenericError;
    std::longjmp(err->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kOutputChunk));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
}

void FailWrite(j_compress_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->status = Win32Error;
    std::longjmp(err->jump, 1);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    // libjpeg asks for a flush with the whole buffer full, whatever free_in_buffer says.
    if (dest->device->write(reinterpret_cast<const char*>(dest->buffer), kOutputChunk) != kOutputChunk)
        FailWrite(cinfo);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const qint64 left = kOutputChunk - qint64(dest->pub.free_in_buffer);
    if (left > 0 && dest->device->write(reinterpret_cast<const char*>(dest->buffer), left) != left)
        FailWrite(cinfo);
}

// One encode from plan into device. Returns the writer status. Only plain data lives here.
int Encode(const PixelPlan& plan, QIODevice* device, int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    Destination dest;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&dest, 0, sizeof dest);

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
    err.status = Ok;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return err.status;
    }
    jpeg_create_compress(&cinfo);

    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.device = device;
    cinfo.dest = &dest.pub;

    cinfo.image_width = JDIMENSION(plan.width);
    cinfo.image_height = JDIMENSION(plan.height);
    cinfo.input_components = plan.inputComponents;
    cinfo.in_color_space = plan.inputSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    // Optimised Huffman tables keep every coefficient of the picture in memory; above
    // kOptimiseLimitPixels the standard tables keep memory bounded.
    cinfo.optimize_coding = qint64(plan.width) * plan.height <= kOptimiseLimitPixels ? TRUE : FALSE;
    cinfo.write_JFIF_header = TRUE;
    if (!plan.gray) {
        // 4:2:0 below quality 90, 4:4:4 from 90 on.
        const int factor = quality < 90 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = factor;
        cinfo.comp_info[0].v_samp_factor = factor;
    }

    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The encoder only reads its input rows.
        JSAMPROW row = const_cast<JSAMPROW>(plan.bits + qsizetype(cinfo.next_scanline) * plan.bytesPerLine);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return Ok;
}

// The picture in one of the layouts the encoder reads directly (RGB32, RGB888, Grayscale8),
// laid on white; any other layout is converted once.
QImage EncoderReady(const QImage& picture) {
    if (picture.format() == QImage::Format_RGB888)
        return picture;  // shared, not copied
    return picture::FlattenOnWhite(picture);
}

PixelPlan Plan(const QImage& image) {
    PixelPlan plan;
    plan.bits = image.constBits();
    plan.bytesPerLine = image.bytesPerLine();
    plan.width = image.width();
    plan.height = image.height();
    switch (image.format()) {
    case QImage::Format_RGB32:
        plan.inputSpace = QSysInfo::ByteOrder == QSysInfo::BigEndian ? JCS_EXT_XRGB : JCS_EXT_BGRX;
        plan.inputComponents = 4;
        break;
    case QImage::Format_Grayscale8:
        plan.gray = true;
        plan.inputSpace = JCS_GRAYSCALE;
        plan.inputComponents = 1;
        break;
    default:  // RGB888
        break;
    }
    return plan;
}

int Save(const QImage& picture, const QString& filePath, quint8 quality) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return InvalidParameter;
    if (quality > 100)
        return InvalidParameter;

    const QImage ready = EncoderReady(picture);
    if (ready.isNull())
        return OutOfMemory;
    const PixelPlan plan = Plan(ready);

    // Written under a temporary name beside the target and renamed into place on success, so a
    // failed save leaves neither half a file nor a damaged older one.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Win32Error;
    const int status = Encode(plan, &file, quality);
    if (status != Ok) {
        file.cancelWriting();
        return status;
    }
    if (!file.commit())
        return Win32Error;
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
