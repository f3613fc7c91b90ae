/*
 * Composites a picture over white and reduces it to Grayscale8 or RGB32. Gray sources, a gray
 * format or an indexed image with an all-gray palette, end as Grayscale8; the rest end as RGB32,
 * opaque ones by a plain conversion and ones with alpha blended pixel by pixel.
 */
#include "picture/on_white.h"

#include "imaging/on_white.h"

namespace picture {
namespace {

bool IsGray(QRgb colour) { return qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour); }

bool GrayPalette(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    for (QRgb colour : table)
        if (!IsGray(colour))
            return false;
    // An empty palette counts as not gray, so an indexed image without a colour table takes the
    // RGB32 path.
    return !table.isEmpty();
}

}  // namespace

QImage FlattenOnWhite(QImage image) {
    switch (image.format()) {
    // These two have no alpha and are already a target layout, so they pass through untouched.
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
                // Red stands for the gray, since GrayPalette checked all three channels are equal.
                const uchar g = imaging::OverWhite(qRed(colour), qAlpha(colour));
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

    // Any other alpha layout is converted to premultiplied ARGB32 so the loop handles only two
    // pixel encodings.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            // Premultiplied channels already hold colour times alpha, so they take a different
            // blend from straight ARGB32.
            if (premultiplied) {
                line[x] = qRgb(imaging::PremultipliedOverWhite(qRed(p), a),
                               imaging::PremultipliedOverWhite(qGreen(p), a),
                               imaging::PremultipliedOverWhite(qBlue(p), a));
            } else {
                line[x] = qRgb(imaging::OverWhite(qRed(p), a), imaging::OverWhite(qGreen(p), a),
                               imaging::OverWhite(qBlue(p), a));
            }
        }
    }
    // qRgb set every alpha to 255, so the bits already match RGB32 and only the format tag
    // changes, without a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace picture
