// What the converter makes of each kind of PNG and TIFF: generated fixtures of every main path,
// compared with a reference decode (Qt for PNG, ImageMagick for TIFF) laid on white.
// At quality 95 the JPEG must stay above 35 dB PSNR of the reference.

#include "support/picture_support.h"
#include "tool.h"

#include <QColorSpace>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// PSNR floor in dB for the PNG and ImageMagick comparisons, both run at quality 95.
constexpr double kMinPsnr = 35.0;

// A picture with a transparent left third, a half-transparent middle and an opaque right third.
QImage WithAlpha(int width, int height) {
    // The alpha bands are cut by integer division. At width 97, x 0 to 31 gets alpha 0, x 32 to 63
    // gets 128, and x 64 to 96 gets 255.
    QImage image = testsupport::MakeTestPicture(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // The cast to QRgb holds because the image was just converted to ARGB32, which stores 32
        // bits per pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = x < width / 3 ? 0 : x < 2 * width / 3 ? 128 : 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image;
}

// Runs one conversion at quality 95 by default. On failure it logs the converter's stderr and
// returns a null image, so the caller's size check fails with the reason in the log.
QImage Convert(const QString& input, const QString& output, int quality = 95) {
    const tool::Result result = tool::Run({"-q", QString::number(quality), "-out", "jpeg", "-o", output, input});
    if (result.exitCode != 0)
        qWarning("converter: %s", result.stdErr.constData());
    return result.exitCode == 0 ? QImage(output) : QImage();
}

}  // namespace

class Decoding : public QObject {
    Q_OBJECT

private slots:
    // Each row names the format the alpha picture is converted to before Qt saves it as PNG.
    // Formats without an alpha channel drop the transparency in that conversion.
    void pngKinds_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("rgb 8") << int(QImage::Format_RGB888);
        QTest::newRow("rgba 8") << int(QImage::Format_ARGB32);
        QTest::newRow("rgba 16") << int(QImage::Format_RGBA64);
        QTest::newRow("gray 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("gray 16") << int(QImage::Format_Grayscale16);
        QTest::newRow("palette with alpha") << int(QImage::Format_Indexed8);
        QTest::newRow("1 bit") << int(QImage::Format_Mono);
    }
    void pngKinds() {
        QFETCH(int, format);
        QTemporaryDir dir;
        QImage source = WithAlpha(97, 61);
        // Indexed8 uses threshold rather than Qt's default diffuse dithering for the colour
        // reduction.
        if (format == QImage::Format_Indexed8)
            source = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        else
            source = source.convertToFormat(QImage::Format(format));
        QVERIFY(source.save(dir.filePath("in.png")));
        // The reference is Qt's own decode of the saved file laid on white. Any change Qt made
        // when converting the format is therefore in both images being compared.
        const QImage reference = tool::QtOnWhite(dir.filePath("in.png"));
        const QImage result = Convert(dir.filePath("in.png"), dir.filePath("out.jpg"));
        // Sizes must match before PSNR is taken.
        QCOMPARE(result.size(), reference.size());
        QVERIFY2(testsupport::Psnr(reference, result) > kMinPsnr,
                 qPrintable(QString::number(testsupport::Psnr(reference, result))));
    }

    // Each row gives the fixture's suffix and the ImageMagick options used to write it from the
    // base picture. The rows cover interlacing, each TIFF compression, tiles, planar layout, CMYK,
    // palette, low and high bit depths, min-is-white, Group 4, both alpha kinds and all eight
    // orientation tags.
    void magickFixtures_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("png interlaced") << "png" << QStringList{"-interlace", "PNG"};
        QTest::newRow("png interlaced 16-bit alpha") << "png" << QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel", "-depth", "16", "-interlace", "PNG"};
        QTest::newRow("png gray alpha") << "png" << QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "30%", "+channel", "-type", "GrayscaleAlpha"};
        QTest::newRow("tiff lzw") << "tif" << QStringList{"-compress", "LZW"};
        QTest::newRow("tiff deflate 16-bit") << "tif" << QStringList{"-compress", "Zip", "-depth", "16"};
        QTest::newRow("tiff packbits") << "tif" << QStringList{"-compress", "RLE"};
        QTest::newRow("tiff jpeg ycbcr") << "tif" << QStringList{"-compress", "JPEG", "-quality", "98"};
        QTest::newRow("tiff tiled") << "tif" << QStringList{"-define", "tiff:tile-geometry=32x32", "-compress", "LZW"};
        QTest::newRow("tiff planar") << "tif" << QStringList{"-interlace", "Plane"};
        // In ImageMagick's -fx, i/w ramps alpha from 0 across the width and j/h ramps it down the
        // height.
        QTest::newRow("tiff planar 16-bit alpha") << "tif" << QStringList{"-interlace", "Plane", "-depth", "16", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"};
        QTest::newRow("tiff cmyk 8") << "tif" << QStringList{"-colorspace", "CMYK"};
        QTest::newRow("tiff cmyk 16") << "tif" << QStringList{"-colorspace", "CMYK", "-depth", "16"};
        QTest::newRow("tiff palette") << "tif" << QStringList{"-type", "Palette", "-colors", "64"};
        QTest::newRow("tiff gray 4-bit") << "tif" << QStringList{"-type", "Grayscale", "-depth", "4"};
        QTest::newRow("tiff gray 16-bit") << "tif" << QStringList{"-type", "Grayscale", "-depth", "16"};
        QTest::newRow("tiff min-is-white") << "tif" << QStringList{"-type", "Grayscale", "-define", "quantum:polarity=min-is-white"};
        QTest::newRow("tiff ccitt g4") << "tif" << QStringList{"-monochrome", "-compress", "Group4"};
        QTest::newRow("tiff alpha straight") << "tif" << QStringList{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-define", "tiff:alpha=unassociated"};
        QTest::newRow("tiff alpha associated") << "tif" << QStringList{"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-define", "tiff:alpha=associated"};
        QTest::newRow("tiff alpha 16-bit") << "tif" << QStringList{"-alpha", "set", "-channel", "A", "-fx", "j/h", "+channel", "-depth", "16", "-compress", "LZW"};
        QTest::newRow("tiff orientation 2") << "tif" << QStringList{"-orient", "TopRight"};
        QTest::newRow("tiff orientation 3") << "tif" << QStringList{"-orient", "BottomRight"};
        QTest::newRow("tiff orientation 4") << "tif" << QStringList{"-orient", "BottomLeft"};
        QTest::newRow("tiff orientation 5") << "tif" << QStringList{"-orient", "LeftTop"};
        QTest::newRow("tiff orientation 6") << "tif" << QStringList{"-orient", "RightTop"};
        QTest::newRow("tiff orientation 7") << "tif" << QStringList{"-orient", "RightBottom"};
        QTest::newRow("tiff orientation 8") << "tif" << QStringList{"-orient", "LeftBottom"};
        QTest::newRow("tiff orientation 6 tiled") << "tif" << QStringList{"-orient", "RightTop", "-define", "tiff:tile-geometry=16x16"};
    }
    void magickFixtures() {
        QFETCH(QString, suffix);
        QFETCH(QStringList, options);
        if (!tool::HaveImageMagick())
            QSKIP("ImageMagick's convert is not installed");
        QTemporaryDir dir;
        // 101 by 67 divides neither by the 16 or 32 pixel tile sizes nor by JPEG's 8 or 16 pixel
        // blocks. With 32x32 tiles, 101 = 3 * 32 + 5, so the last tile column is partial.
        QVERIFY(testsupport::MakeTestPicture(101, 67).save(dir.filePath("base.png")));
        const QString input = dir.filePath("in." + suffix);
        QVERIFY(tool::Magick(QStringList{dir.filePath("base.png")} + options + QStringList{input}));
        // A null reference means the fixture could not be read back through ImageMagick, so the
        // row fails before converting.
        const QImage reference = tool::MagickReference(input);
        QVERIFY(!reference.isNull());
        const QImage result = Convert(input, dir.filePath("out.jpg"));
        QCOMPARE(result.size(), reference.size());
        const double psnr = testsupport::Psnr(reference, result);
        QVERIFY2(psnr > kMinPsnr, qPrintable(QString::number(psnr)));
    }

    // Fully transparent pixels come out white, whatever colour they hold.
    void transparentIsWhite_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("png rgba") << "png" << QStringList{};
        QTest::newRow("png rgba 16") << "png" << QStringList{"-depth", "16"};
        // PNG8: is not an option but an output prefix. It is moved onto the output name below.
        QTest::newRow("png palette") << "png" << QStringList{"PNG8:"};
        QTest::newRow("tiff straight") << "tif" << QStringList{"-define", "tiff:alpha=unassociated"};
        QTest::newRow("tiff associated") << "tif" << QStringList{"-define", "tiff:alpha=associated"};
    }
    void transparentIsWhite() {
        QFETCH(QString, suffix);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        QImage source(64, 32, QImage::Format_ARGB32);
        // The hidden colour is black. A converter that ignored alpha would turn the left half
        // black rather than white.
        source.fill(qRgba(0, 0, 0, 0));  // transparent black
        // The right half is opaque red (200, 20, 20).
        QPainter(&source).fillRect(32, 0, 32, 32, QColor(200, 20, 20));
        QVERIFY(source.save(dir.filePath("base.png")));
        QString input = dir.filePath("base.png");
        // The plain PNG row uses Qt's file directly, so it runs even without ImageMagick.
        if (!options.isEmpty() || suffix != "png") {
            if (!tool::HaveImageMagick())
                QSKIP("ImageMagick's convert is not installed");
            input = dir.filePath("in." + suffix);
            QString target = input;
            if (options.value(0) == "PNG8:") {
                options.clear();
                target = "PNG8:" + input;
            }
            QVERIFY(tool::Magick(QStringList{dir.filePath("base.png")} + options + QStringList{target}));
        }
        // Quality 100 keeps the sampled pixels close to their true colours for the tight
        // thresholds below.
        const QImage result = Convert(input, dir.filePath("out.jpg"), 100);
        QVERIFY(!result.isNull());
        // (8, 16) lies in the transparent left half and (56, 16) in the red right half. The
        // thresholds leave room for JPEG loss.
        const QRgb left = result.pixel(8, 16);
        const QRgb right = result.pixel(56, 16);
        QVERIFY2(qRed(left) > 250 && qGreen(left) > 250 && qBlue(left) > 250, qPrintable(QString::number(left, 16)));
        QVERIFY2(qRed(right) > 180 && qGreen(right) < 50, qPrintable(QString::number(right, 16)));
    }

    // The PNG's or TIFF's own RGB or gray profile goes into the JPEG; one that does not describe
    // the JPEG's colours (a CMYK profile) stays out.
    void profileCarriedOver() {
        QTemporaryDir dir;
        QImage source = testsupport::MakeTestPicture(40, 30);
        // Adobe RGB makes Qt embed a real ICC profile in the PNG.
        source.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        QVERIFY(source.save(dir.filePath("rgb.png")));
        // The profile is read back as the PNG stores it, so the JPEG's ICC data can be compared
        // byte for byte.
        const QByteArray profile = QImage(dir.filePath("rgb.png")).colorSpace().iccProfile();
        QVERIFY(!profile.isEmpty());
        QVERIFY(!Convert(dir.filePath("rgb.png"), dir.filePath("rgb.jpg")).isNull());
        QCOMPARE(tool::ReadJpeg(dir.filePath("rgb.jpg")).icc, profile);

        if (!tool::HaveImageMagick())
            QSKIP("ImageMagick's convert is not installed");
        QFile iccFile(dir.filePath("rgb.icc"));
        QVERIFY(iccFile.open(QIODevice::WriteOnly));
        iccFile.write(profile);
        iccFile.close();
        // The later check expects the TIFF written here to carry the same profile bytes on into
        // the JPEG.
        QVERIFY(tool::Magick({dir.filePath("rgb.png"), "-compress", "LZW", dir.filePath("rgb.tif")}));
        QVERIFY(!Convert(dir.filePath("rgb.tif"), dir.filePath("tif.jpg")).isNull());
        QCOMPARE(tool::ReadJpeg(dir.filePath("tif.jpg")).icc, profile);

        // A CMYK TIFF carrying a profile whose colour space is CMYK.
        QByteArray cmykProfile = profile;
        // Bytes 16 to 19 of an ICC header hold the data colour space signature. Writing CMYK there
        // makes a profile that is otherwise the same but describes CMYK.
        cmykProfile.replace(16, 4, "CMYK");
        QFile cmykFile(dir.filePath("cmyk.icc"));
        QVERIFY(cmykFile.open(QIODevice::WriteOnly));
        cmykFile.write(cmykProfile);
        cmykFile.close();
        // +profile * strips the PNG's profiles first, so the CMYK TIFF carries only the CMYK
        // profile.
        QVERIFY(tool::Magick({dir.filePath("rgb.png"), "+profile", "*", "-colorspace", "CMYK", "-profile",
                              dir.filePath("cmyk.icc"), dir.filePath("cmyk.tif")}));
        QVERIFY(!Convert(dir.filePath("cmyk.tif"), dir.filePath("cmyk.jpg")).isNull());
        // The JPEG must carry no ICC profile at all.
        QCOMPARE(tool::ReadJpeg(dir.filePath("cmyk.jpg")).icc, QByteArray());
    }
};

QTEST_GUILESS_MAIN(Decoding)
#include "test_decoding.moc"
