/*
 * Picture helpers for tests: folder lookups from build-time paths, a generated reference picture,
 * pixel comparisons and a small hand-built GIF encoder. Each comparison first converts its
 * pictures to RGB32, so every pixel can be read as one QRgb word per column, row by row, whatever
 * the input format.
 */
#include "support/picture_support.h"

#include <QDir>
#include <QPainter>
#include <cmath>

namespace testsupport {

QString CorpusDir() {
    const QString dir = QStringLiteral(PICTAVOR_CORPUS_DIR);
    // An absent corpus folder yields an empty string, which callers take as the sign to skip.
    return QDir(dir).exists() ? dir : QString();
}

QString ArtefactsDir() {
    const QString dir = QStringLiteral(PICTAVOR_TEST_ARTEFACTS_DIR);
    // The folder is made on each call; the result of mkpath is not checked, and the path is
    // returned either way.
    QDir().mkpath(dir);
    return dir;
}

QImage MakeTestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(255 * x / qMax(1, width - 1), 255 * y / qMax(1, height - 1),
                           (x * y / 7) % 256 / 2 + 64);
    }
    QPainter painter(&image);
    // A white block at a quarter offset and a black one from the centre add sharp edges; for 100 x
    // 80 the white covers x 25 to 49 and y 20 to 39.
    painter.fillRect(width / 4, height / 4, width / 4, height / 4, Qt::white);
    painter.fillRect(width / 2, height / 2, width / 5, height / 5, Qt::black);
    return image;
}

QRect ChangedArea(const QImage& before, const QImage& after) {
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    // A default QRect is null, and uniting it with the first 1 x 1 rect gives that rect; with no
    // difference the empty rect is returned.
    QRect area;
    const int width = qMin(a.width(), b.width());
    const int height = qMin(a.height(), b.height());
    for (int y = 0; y < height; ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if ((lineA[x] & 0xFFFFFF) != (lineB[x] & 0xFFFFFF))
                area |= QRect(x, y, 1, 1);
    }
    return area;
}

double Psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Different sizes or a null picture return 0, the lowest possible score.
    if (x.size() != y.size() || x.isNull())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The mean runs over all three channels of every pixel. Identical pictures would divide by
    // zero inside the log, so they return 99; an mse of 1 gives 10 * log10(65025), about 48.1.
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QImage OnWhite(const QImage& image) {
    if (image.isNull())
        return {};
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Straight alpha laid on white with rounding: the + 127 rounds the division by 255.
            // For c = 0 and a = 128: (0 + 255 * 127 + 127) / 255 = 127.
            const auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            line[x] = qRgb(mix(qRed(in[x])), mix(qGreen(in[x])), mix(qBlue(in[x])));
        }
    }
    return out;
}

// Built byte by byte: signature, screen size, a two-entry global colour table, one image
// descriptor covering the whole picture, LZW data in sub-blocks and the trailer.
QByteArray SolidGif(QSize size, QRgb colour) {
    auto put16 = [](QByteArray& data, quint16 value) { data.append(char(value & 0xff)).append(char(value >> 8)); };
    QByteArray gif("GIF89a");
    put16(gif, quint16(size.width()));
    put16(gif, quint16(size.height()));
    gif.append(char(0x80)).append('\0').append('\0');  // global table of 2 colours
    // The colour fills entry 0, which every pixel code below uses; entry 1 stays black.
    gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    gif.append(QByteArray(3, '\0'));
    gif.append(',');
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, quint16(size.width()));
    put16(gif, quint16(size.height()));
    // A minimum code size of 2 makes 4 the clear code and 5 the end code, and codes start 3 bits
    // wide.
    gif.append('\0').append('\2');  // no local table; LZW minimum code size 2

    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Packs each 3-bit code above the bits already waiting, least significant first, and moves out
    // each byte as soon as 8 bits are filled.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i) {
        // After a clear the first pixel code adds no table entry and the second adds entry 6, so
        // the next free entry never reaches 8, where a decoder would widen codes to 4 bits.
        if (i % 2 == 0)
            put(4);  // clear
        put(0);
    }
    put(5);  // end of information
    // Leftover bits are written as a final partial byte.
    if (count > 0)
        codes.append(char(bits & 0xff));
    // Data sub-blocks hold at most 255 bytes, each led by its length; the zero-length block after
    // them ends the data and ';' ends the file.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
    return gif;
}

}  // namespace testsupport
