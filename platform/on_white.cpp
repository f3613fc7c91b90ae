/*
 * Lays a picture on white so that no transparency is left. The result is Grayscale8 when the
 * picture is already gray: a Grayscale8 or Grayscale16 picture, or an indexed or one-bit picture
 * whose palette holds only grays. Any other picture becomes RGB32, with each pixel blended over
 * white when it has alpha.
 */
#include "platform/on_white.h"

namespace picture {
namespace {

bool IsGray(QRgb colour) { return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour); }

bool GrayPalette(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    for (QRgb colour : table)
        if (!IsGray(colour))
            return false;
    // An empty colour table counts as not gray, so such a picture takes the RGB32 path.
    return !table.isEmpty();
}

// Blends over white and rounds to the nearest value: colour 0 at alpha 128 gives (0 + 255·127 +
// 127) / 255 = 127. Alpha 255 keeps the colour, and alpha 0 gives 255.
uchar OnWhite(int colour, int alpha) { return uchar((colour * alpha + 255 * (255 - alpha) + 127) / 255); }

}  // namespace

QImage FlattenOnWhite(QImage image) {
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
        return image;
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        if (GrayPalette(image)) {
            // A gray with any alpha lies on white as another gray.
            QList<QRgb> table = image.colorTable();
            for (QRgb& colour : table) {
                // Red stands for all three channels, since every entry is gray.
                const uchar g = OnWhite(qRed(colour), qAlpha(colour));
                colour = qRgb(g, g, g);
            }
            image.setColorTable(table);
            return image.convertToFormat(QImage::Format_Grayscale8);
        }
        break;
    default:
        break;
    }
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);

    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed conversion gives a null picture, which is returned unchanged.
    if (image.isNull())
        return image;
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (premultiplied) {
                // Premultiplied channels already hold colour·alpha, so white's share is added
                // directly: 64 at alpha 128 gives 64 + 127 = 191. qMin caps sums over 255.
                const int cover = 255 - a;
                line[x] = qRgb(qMin(255, qRed(p) + cover), qMin(255, qGreen(p) + cover),
                               qMin(255, qBlue(p) + cover));
            } else {
                line[x] = qRgb(OnWhite(qRed(p), a), OnWhite(qGreen(p), a), OnWhite(qBlue(p), a));
            }
        }
    }
    // qRgb left every pixel opaque, so the format is relabelled without converting the pixels.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace picture
