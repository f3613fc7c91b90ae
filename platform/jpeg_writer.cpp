#include "platform/jpeg_writer.h"

#include "platform/error_record.h"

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

// How rows of the picture reach the encoder.
enum class RowKind {
    Direct,          // the scan line is handed to the encoder as it is
    Argb,            // QRgb, straight alpha: laid on white into RGB
    ArgbPremul,      // QRgb, premultiplied alpha: laid on white into RGB
    Rgba,            // R,G,B,A bytes, straight alpha
    RgbaPremul,      // R,G,B,A bytes, premultiplied alpha
    Indexed,         // one byte per pixel through a lookup table
    Mono,            // one bit per pixel, most significant first, through a lookup table
    MonoLsb,         // one bit per pixel, least significant first, through a lookup table
};

// Everything the encode needs, as plain data: the encode runs under setjmp/longjmp, so nothing
// with a destructor may live in its frame.
struct PixelPlan {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    RowKind kind = RowKind::Direct;
    J_COLOR_SPACE inputSpace = JCS_RGB;
    int inputComponents = 3;
    bool gray = false;                // a one-component JPEG
    uchar lut[256][3] = {};           // Indexed/Mono: colour of each index, already on white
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

uchar OnWhite(int colour, int alpha) { return uchar((colour * alpha + 255 * (255 - alpha) + 127) / 255); }
uchar PremulOnWhite(int colour, int alpha) { return uchar(qMin(255, colour + 255 - alpha)); }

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

// Fills row (width * components bytes) from scan line y for the kinds that need a conversion.
void ConvertRow(const PixelPlan& plan, int y, JSAMPLE* row) {
    const uchar* line = plan.bits + qsizetype(y) * plan.bytesPerLine;
    const int components = plan.gray ? 1 : 3;
    auto putLut = [&](int x, int index) {
        if (plan.gray)
            row[x] = plan.lut[index][0];
        else
            std::memcpy(row + 3 * x, plan.lut[index], 3);
    };
    switch (plan.kind) {
    case RowKind::Direct:
        break;
    case RowKind::Argb:
    case RowKind::ArgbPremul: {
        const auto* pixels = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < plan.width; ++x) {
            const QRgb p = pixels[x];
            const int a = qAlpha(p);
            JSAMPLE* out = row + components * x;
            if (plan.kind == RowKind::Argb) {
                out[0] = OnWhite(qRed(p), a);
                out[1] = OnWhite(qGreen(p), a);
                out[2] = OnWhite(qBlue(p), a);
            } else {
                out[0] = PremulOnWhite(qRed(p), a);
                out[1] = PremulOnWhite(qGreen(p), a);
                out[2] = PremulOnWhite(qBlue(p), a);
            }
        }
        break;
    }
    case RowKind::Rgba:
    case RowKind::RgbaPremul:
        for (int x = 0; x < plan.width; ++x) {
            const uchar* p = line + 4 * x;
            JSAMPLE* out = row + 3 * x;
            for (int c = 0; c < 3; ++c)
                out[c] = plan.kind == RowKind::Rgba ? OnWhite(p[c], p[3]) : PremulOnWhite(p[c], p[3]);
        }
        break;
    case RowKind::Indexed:
        for (int x = 0; x < plan.width; ++x)
            putLut(x, line[x]);
        break;
    case RowKind::Mono:
        for (int x = 0; x < plan.width; ++x)
            putLut(x, (line[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case RowKind::MonoLsb:
        for (int x = 0; x < plan.width; ++x)
            putLut(x, (line[x >> 3] >> (x & 7)) & 1);
        break;
    }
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
    JSAMPARRAY converted = nullptr;
    if (plan.kind != RowKind::Direct)
        converted = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               JDIMENSION(plan.width * (plan.gray ? 1 : 3)), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        JSAMPROW row;
        if (converted) {
            ConvertRow(plan, y, converted[0]);
            row = converted[0];
        } else {
            // The encoder only reads its input rows.
            row = const_cast<JSAMPROW>(plan.bits + qsizetype(y) * plan.bytesPerLine);
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return Ok;
}

bool IsGray(QRgb colour) { return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour); }

// Fills the lookup table of an indexed or one-bit picture; a palette of grays gives a gray JPEG.
void PlanPalette(const QList<QRgb>& table, PixelPlan& plan) {
    bool allGray = true;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        const int a = qAlpha(c);
        plan.lut[i][0] = OnWhite(qRed(c), a);
        plan.lut[i][1] = OnWhite(qGreen(c), a);
        plan.lut[i][2] = OnWhite(qBlue(c), a);
        if (i < table.size() && !IsGray(c))
            allGray = false;
    }
    plan.gray = allGray;
    plan.inputSpace = allGray ? JCS_GRAYSCALE : JCS_RGB;
    plan.inputComponents = allGray ? 1 : 3;
}

// Decides how the rows of picture reach the encoder. Formats the encoder cannot take directly
// are converted once into storage, which must outlive the encode.
PixelPlan Plan(const QImage& picture, QImage& storage) {
    const QImage* image = &picture;
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        break;
    case QImage::Format_Grayscale16:
        storage = picture.convertToFormat(QImage::Format_Grayscale8);
        image = &storage;
        break;
    default:
        storage = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
        image = &storage;
        break;
    }

    PixelPlan plan;
    plan.bits = image->constBits();
    plan.bytesPerLine = image->bytesPerLine();
    plan.width = image->width();
    plan.height = image->height();
    const bool bigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    switch (image->format()) {
    case QImage::Format_RGB32:
        plan.inputSpace = bigEndian ? JCS_EXT_XRGB : JCS_EXT_BGRX;
        plan.inputComponents = 4;
        break;
    case QImage::Format_ARGB32:
        plan.kind = RowKind::Argb;
        break;
    case QImage::Format_ARGB32_Premultiplied:
        plan.kind = RowKind::ArgbPremul;
        break;
    case QImage::Format_RGB888:
        break;
    case QImage::Format_BGR888:
        plan.inputSpace = JCS_EXT_BGR;
        break;
    case QImage::Format_RGBX8888:
        plan.inputSpace = JCS_EXT_RGBX;
        plan.inputComponents = 4;
        break;
    case QImage::Format_RGBA8888:
        plan.kind = RowKind::Rgba;
        break;
    case QImage::Format_RGBA8888_Premultiplied:
        plan.kind = RowKind::RgbaPremul;
        break;
    case QImage::Format_Grayscale8:
        plan.gray = true;
        plan.inputSpace = JCS_GRAYSCALE;
        plan.inputComponents = 1;
        break;
    case QImage::Format_Indexed8:
        plan.kind = RowKind::Indexed;
        PlanPalette(image->colorTable(), plan);
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        plan.kind = image->format() == QImage::Format_Mono ? RowKind::Mono : RowKind::MonoLsb;
        PlanPalette(image->colorTable(), plan);
        break;
    default:
        break;
    }
    return plan;
}

int Save(const QImage& picture, const QString& filePath, quint8 quality) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return InvalidParameter;
    if (quality > 100)
        return InvalidParameter;

    QImage storage;
    const PixelPlan plan = Plan(picture, storage);
    if (!plan.bits)
        return OutOfMemory;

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
