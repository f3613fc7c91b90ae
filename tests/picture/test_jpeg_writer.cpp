/*
 * Tests jpeg::SavePictureAsJpeg end to end: the written file must be a baseline JFIF whose
 * hand-parsed frame header gives the expected size, component count and luma sampling, and which
 * decodes close enough to the expected picture. Pictures with alpha are expected to look as if
 * laid on white. Every failure must raise an ErrorRecord numbered 5 with a fixed description,
 * leaving an older file at the path byte for byte and adding no entry to the folder. Each test
 * works in its own QTemporaryDir and lists it afterwards, so any leftover temporary file fails the
 * test. The permission test expects a new file to follow the umask and a replaced file to keep its
 * mode.
 */
#include "picture/error_record.h"
#include "picture/jpeg_writer.h"
#include "support/picture_support.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// What the first frame header of a JPEG file says.
struct FrameHeader {
    // Stays -1 when no frame header is found before the data stop looking like markers.
    int sofMarker = -1;  // 0xC0 for baseline
    int width = 0;
    int height = 0;
    int components = 0;
    int lumaSampling = 0;  // H << 4 | V of the first component
    bool jfif = false;
};

// Walks the segments from offset 2, just after the start-of-image marker; each begins with 0xFF,
// the marker and a big-endian length that counts itself. An APP0 of length 16 at offset 2 puts the
// next marker at 2 + 2 + 16 = 20. The walk stops at the first frame header.
FrameHeader ReadFrameHeader(const QByteArray& data) {
    FrameHeader header;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    qsizetype i = 2;
    while (i + 4 <= data.size() && p[i] == 0xFF) {
        const int marker = p[i + 1];
        const int length = p[i + 2] << 8 | p[i + 3];
        const uchar* body = p + i + 4;
        // Seven is the two length bytes plus the five bytes of the JFIF identifier with its NUL.
        if (marker == 0xE0 && length >= 7 && std::memcmp(body, "JFIF\0", 5) == 0)
            header.jfif = true;
        // 0xC4, 0xC8 and 0xCC lie in the frame range but are not frame headers, so they are
        // skipped like any other segment.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            header.sofMarker = marker;
            // body[0] is the sample precision; the height comes before the width.
            header.height = body[1] << 8 | body[2];
            header.width = body[3] << 8 | body[4];
            header.components = body[5];
            // body[6] is the first component's identifier and body[7] its sampling factors.
            header.lumaSampling = body[7];
            break;
        }
        i += 2 + length;
    }
    return header;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An empty array when the file cannot be opened, so the comparisons that follow fail instead
    // of reading stale data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper; the failure is recorded and the caller
// carries on.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Paints the picture over opaque white, giving the expected look of an alpha picture once it is
// flattened for JPEG.
QImage OnWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

// Three vertical bands of the 120-pixel width: x below 40 fully clear, 40 to 79 half alpha (128),
// the rest opaque; the conversion delivers the same pixels in each alpha format.
QImage WithAlpha(QImage::Format format) {
    QImage image = testsupport::MakeTestPicture(120, 90).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), x < 40 ? 0 : x < 80 ? 128 : 255);
    }
    return image.convertToFormat(format);
}

// A palette whose index i is gray i, so a one-component JPEG is expected; pixel (10, 3) gets index
// 10 * 4 + 3 = 43.
QImage GrayIndexed() {
    QImage image(64, 48, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x * 4 + y) % 256);
    return image;
}

// A 1-bit picture with two non-gray palette colours in 6-pixel squares, so three components are
// expected despite the bit depth.
QImage ColourMono() {
    QImage image(37, 21, QImage::Format_Mono);
    image.setColorTable({qRgb(200, 20, 20), qRgb(20, 20, 200)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 6 + y / 6) % 2);
    return image;
}

// Raises from SavePictureAsJpeg and hands back the error.
errors::ErrorRecord SaveFailure(const QImage& picture, const QString& path, quint8 quality) {
    try {
        jpeg::SavePictureAsJpeg(picture, path, quality);
    } catch (const errors::ErrorRecord& error) {
        return error;
    }
    // Returned only when the save did not raise.
    return {};
}

QStringList Entries(const QString& folder) {
    // Hidden and system entries are listed too, so a leftover dot-file shows up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The umask can only be read by setting it; the second call puts it back.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// Slots run in the order they are declared here.
class TestJpegWriter : public QObject {
    Q_OBJECT

private slots:
    void writesDecodableJpeg_data();
    void writesDecodableJpeg();
    void oddFileNames_data();
    void oddFileNames();
    void failedSaveKeepsExistingFile_data();
    void failedSaveKeepsExistingFile();
    void fileThatCannotBeCreated_data();
    void fileThatCannotBeCreated();
    void writeFailureKeepsExistingFile();
    void permissions();
};

// Each row gives the picture, what its JPEG should look like, the quality, the expected component
// count, the expected luma sampling byte and the lowest acceptable PSNR in dB.
void TestJpegWriter::writesDecodableJpeg_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QImage>("expected");  // what the JPEG should look like
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("lumaSampling");
    QTest::addColumn<double>("minPsnr");

    const QImage gradient = testsupport::MakeTestPicture(200, 150);
    const QImage gray = gradient.convertToFormat(QImage::Format_Grayscale8);
    const QImage grayIndexed = GrayIndexed();
    const QImage mono = ColourMono();
    const QImage odd = testsupport::MakeTestPicture(33, 17);
    const QImage big = testsupport::MakeTestPicture(1200, 900);  // several output chunks
    const QImage straight = WithAlpha(QImage::Format_ARGB32);
    const QImage premultiplied = WithAlpha(QImage::Format_ARGB32_Premultiplied);
    const QImage rgba = WithAlpha(QImage::Format_RGBA8888);
    // A single pixel, smaller than one block.
    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(qRgb(30, 160, 90));

    // Thresholds: the test picture's fine blue pattern and sharp colour edges cost 4:2:0 a lot,
    // so 27.5 dB below quality 90 (another libjpeg front end at the same settings gives 28.6);
    // from quality 90 on (4:4:4) at least 34 dB.
    QTest::newRow("rgb32 q85") << gradient << gradient << 85 << 3 << 0x22 << 27.5;
    QTest::newRow("rgb32 q95") << gradient << gradient << 95 << 3 << 0x11 << 36.0;
    // Quality 89 and 90 mark the switch from 2 x 2 luma sampling (0x22) to 1 x 1 (0x11).
    QTest::newRow("rgb32 q89") << gradient << gradient << 89 << 3 << 0x22 << 27.5;
    QTest::newRow("rgb32 q90") << gradient << gradient << 90 << 3 << 0x11 << 34.0;
    // Quality 0 and 100 are both accepted; only values above 100 are refused.
    QTest::newRow("rgb32 q0") << gradient << gradient << 0 << 3 << 0x22 << 18.0;
    QTest::newRow("rgb32 q100") << gradient << gradient << 100 << 3 << 0x11 << 48.0;
    QTest::newRow("rgb888") << gradient.convertToFormat(QImage::Format_RGB888) << gradient << 85 << 3 << 0x22
                            << 27.5;
    // The expected picture is the RGB16 one itself, since the colour depth is lost before
    // encoding.
    QTest::newRow("rgb16 (converted)") << gradient.convertToFormat(QImage::Format_RGB16)
                                       << gradient.convertToFormat(QImage::Format_RGB16) << 95 << 3 << 0x11
                                       << 36.0;
    QTest::newRow("grayscale8") << gray << gray << 85 << 1 << 0x11 << 33.0;
    QTest::newRow("indexed gray palette") << grayIndexed << grayIndexed << 85 << 1 << 0x11 << 30.0;
    QTest::newRow("mono colour palette") << mono << mono << 95 << 3 << 0x11 << 30.0;
    QTest::newRow("1x1") << single << single << 85 << 3 << 0x22 << 35.0;
    QTest::newRow("33x17") << odd << odd << 85 << 3 << 0x22 << 27.5;
    QTest::newRow("1200x900") << big << big << 95 << 3 << 0x11 << 36.0;
    // Alpha is not kept: the expected look is the picture composited on white.
    QTest::newRow("argb32 alpha") << straight << OnWhite(straight) << 95 << 3 << 0x11 << 34.0;
    QTest::newRow("argb32 premultiplied") << premultiplied << OnWhite(premultiplied) << 95 << 3 << 0x11 << 34.0;
    QTest::newRow("rgba8888 alpha") << rgba << OnWhite(rgba) << 95 << 3 << 0x11 << 34.0;
}

void TestJpegWriter::writesDecodableJpeg() {
    QFETCH(QImage, picture);
    QFETCH(QImage, expected);
    QFETCH(int, quality);
    QFETCH(int, components);
    QFETCH(int, lumaSampling);
    QFETCH(double, minPsnr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.jpg"));
    jpeg::SavePictureAsJpeg(picture, path, quint8(quality));

    const QByteArray data = ReadAll(path);
    const FrameHeader header = ReadFrameHeader(data);
    // 0xC0 is the baseline frame header.
    QCOMPARE(header.sofMarker, 0xC0);
    QVERIFY(header.jfif);
    QCOMPARE(header.width, picture.width());
    QCOMPARE(header.height, picture.height());
    QCOMPARE(header.components, components);
    QCOMPARE(header.lumaSampling, lumaSampling);

    const QImage decoded = QImage::fromData(data, "JPEG");
    QCOMPARE(decoded.size(), picture.size());
    const double psnr = testsupport::Psnr(expected, decoded);
    QVERIFY2(psnr >= minPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
    // Nothing but the output is left in the folder.
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("out.jpg")});
}

void TestJpegWriter::oddFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("non-ascii") << QStringLiteral("Bild äöü ñ 日本語.jpg");
    // The name must reach the file system unchanged, and the listing must hold just this one
    // entry.
    QTest::newRow("quotes and substitution") << QStringLiteral("a \"b\" 'c' $(touch pwned).jpg");
    QTest::newRow("newline") << QStringLiteral("two\nlines.jpg");
    QTest::newRow("leading dash and spaces") << QStringLiteral("- spaced  name .jpg");
}

void TestJpegWriter::oddFileNames() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QImage picture = testsupport::MakeTestPicture(40, 30);
    jpeg::SavePictureAsJpeg(picture, path, 85);
    QCOMPARE(Entries(dir.path()), QStringList{name});
    QCOMPARE(QImage(path).size(), picture.size());
}

void TestJpegWriter::failedSaveKeepsExistingFile_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("description");
    const QImage picture = testsupport::MakeTestPicture(50, 40);
    // 255 is the largest value a quint8 quality can carry.
    QTest::newRow("quality 101") << picture << 101 << QStringLiteral("Cannot save the image. GDI+ Error:2");
    QTest::newRow("quality 255") << picture << 255 << QStringLiteral("Cannot save the image. GDI+ Error:2");
    QTest::newRow("null picture") << QImage() << 85 << QStringLiteral("Cannot save the image. GDI+ Error:2");
    // Wider than the encoder allows: it fails after the output file was opened.
    QImage tooWide(65501, 1, QImage::Format_RGB32);
    tooWide.fill(Qt::gray);
    // This failure has a different description number from the refused arguments above.
    QTest::newRow("encoder refuses") << tooWide << 85 << QStringLiteral("Cannot save the image. GDI+ Error:1");
}

// The older file must survive each failure unchanged, and no temporary entry may remain beside it.
void TestJpegWriter::failedSaveKeepsExistingFile() {
    QFETCH(QImage, picture);
    QFETCH(int, quality);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("existing.jpg"));
    const QByteArray old("an older file that must survive");
    WriteAll(path, old);

    const errors::ErrorRecord error = SaveFailure(picture, path, quint8(quality));
    QCOMPARE(error.number, 5);
    QCOMPARE(error.description, description);
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("existing.jpg")});
}

void TestJpegWriter::fileThatCannotBeCreated_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("missing folder") << QStringLiteral("no such folder/out.jpg");
    QTest::newRow("path is a folder") << QStringLiteral("folder");
    QTest::newRow("parent is a file") << QStringLiteral("plain file/out.jpg");
}

void TestJpegWriter::fileThatCannotBeCreated() {
    QFETCH(QString, relativePath);
    QTemporaryDir dir;
    // The folder and the plain file make the "path is a folder" and "parent is a file" rows
    // possible.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    WriteAll(dir.filePath(QStringLiteral("plain file")), "x");
    // Taken before the save, so any entry the failed save creates makes the listing differ.
    const QStringList before = Entries(dir.path());

    const errors::ErrorRecord error =
        SaveFailure(testsupport::MakeTestPicture(20, 20), dir.filePath(relativePath), 85);
    QCOMPARE(error.number, 5);
    QCOMPARE(error.description, QStringLiteral("Cannot save the image. GDI+ Error:7"));
    QCOMPARE(Entries(dir.path()), before);
    // Saving onto a folder must not create anything inside it.
    QVERIFY(Entries(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

void TestJpegWriter::writeFailureKeepsExistingFile() {
    // A file size limit makes the writes fail part-way, as a full disk would.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("existing.jpg"));
    const QByteArray old("an older file that must survive");
    WriteAll(path, old);

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 20000-byte limit that a 1000 x 800 picture at quality 100 exceeds part-way through.
    small.rlim_cur = 20000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const errors::ErrorRecord error = SaveFailure(testsupport::MakeTestPicture(1000, 800), path, 100);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(error.number, 5);
    QCOMPARE(error.description, QStringLiteral("Cannot save the image. GDI+ Error:7"));
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("existing.jpg")});
}

void TestJpegWriter::permissions() {
    QTemporaryDir dir;
    const QImage picture = testsupport::MakeTestPicture(20, 20);

    const QString created = dir.filePath(QStringLiteral("new.jpg"));
    jpeg::SavePictureAsJpeg(picture, created, 85);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(created).constData(), &info), 0);
    // A new file gets 0666 less the umask; a umask of 022 gives 0644.
    QCOMPARE(info.st_mode & 0777, 0666 & ~CurrentUmask());

    const QString replaced = dir.filePath(QStringLiteral("old.jpg"));
    WriteAll(replaced, "old");
    QCOMPARE(::chmod(QFile::encodeName(replaced).constData(), 0640), 0);
    jpeg::SavePictureAsJpeg(picture, replaced, 85);
    QCOMPARE(::stat(QFile::encodeName(replaced).constData(), &info), 0);
    // A replaced file keeps the mode it had, here 0640, instead of taking the new file's mode.
    QCOMPARE(info.st_mode & 0777, mode_t(0640));
    QCOMPARE(QImage(replaced).size(), picture.size());
}

QTEST_MAIN(TestJpegWriter)
#include "test_jpeg_writer.moc"
