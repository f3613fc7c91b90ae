#include "picture/error_record.h"
#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"
#include "support/picture_support.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString Corpus(const QString& relative) { return testsupport::CorpusDir() + QLatin1Char('/') + relative; }

// A column "file" and one row per file of the corpus folders, named folder/file; no rows when
// the corpus is absent.
void AddCorpusRows(std::initializer_list<const char*> folders) {
    QTest::addColumn<QString>("file");
    if (testsupport::CorpusDir().isEmpty())
        return;
    for (const char* folder : folders) {
        QDirIterator files(Corpus(QLatin1String(folder)), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            QTest::newRow(qPrintable(QLatin1String(folder) + QLatin1Char('/') + files.fileName())) << path;
        }
    }
}

#define REQUIRE_CORPUS()                                                                 \
    do {                                                                                 \
        if (testsupport::CorpusDir().isEmpty())                                          \
            QSKIP("The image corpus (../shared/corpus) is not present on this machine"); \
    } while (false)

// The error number LoadPicture raises for path, or 0 when it gives a picture.
int LoadError(const QString& path, QImage* picture = nullptr) {
    try {
        const QImage image = picture::LoadPicture(path);
        if (picture)
            *picture = image;
        return 0;
    } catch (const errors::ErrorRecord& error) {
        return error.number;
    }
}

bool Near(QRgb actual, QRgb expected, int tolerance) {
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString Describe(QRgb colour) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// LoadError for content written to a file called `name` in a fresh folder; -1 when the file
// cannot be written.
int LoadBytesError(const QByteArray& content, const QString& name, QImage* picture = nullptr) {
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    return WriteFile(path, content) ? LoadError(path, picture) : -1;
}

// A 24-bit BMP header declaring width x height, followed by a few bytes of pixel data.
QByteArray BmpHeader(qint32 width, qint32 height) {
    QByteArray data(54, '\0');
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char(value >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    data[26] = 1;
    data[28] = 24;
    return data + QByteArray(64, '\x7f');
}

// A BMP file of a 2 x 2 picture: the given DIB header, colour table and bottom-up rows.
QByteArray BmpFile(const QByteArray& header, const QByteArray& table, const QByteArray& rows) {
    QByteArray data("BM");
    auto put32 = [](QByteArray& to, quint32 value) {
        for (int i = 0; i < 4; ++i)
            to.append(char(value >> (8 * i)));
    };
    put32(data, quint32(14 + header.size() + table.size() + rows.size()));
    put32(data, 0);
    put32(data, quint32(14 + header.size() + table.size()));
    return data + header + table + rows;
}

QByteArray Le(std::initializer_list<std::pair<int, quint32>> fields) {
    QByteArray out;
    for (const auto& [bytes, value] : fields)
        for (int i = 0; i < bytes; ++i)
            out.append(char(value >> (8 * i)));
    return out;
}

QByteArray Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose second chunk claims about 2 GB of text but holds a few bytes.
QByteArray PngWithHugeChunk(const char* type) {
    const QByteArray png = Png(4, 4);
    const qsizetype afterHeader = 8 + 25;  // signature, IHDR chunk
    return png.left(afterHeader) + QByteArray("\x7f\xf0\x00\x00", 4) + type + QByteArray("Title\0x", 7) +
           png.mid(afterHeader);
}

// An icon file holding the given PNG images, each declared as size x size.
QByteArray IconOf(const QList<QPair<int, QByteArray>>& entries) {
    QByteArray header(6, '\0');
    header[2] = 1;
    header[4] = char(entries.size());
    QByteArray directory;
    QByteArray data;
    const int dataStart = 6 + 16 * int(entries.size());
    for (const auto& [size, bytes] : entries) {
        QByteArray entry(16, '\0');
        entry[0] = char(size);
        entry[1] = char(size);
        entry[4] = 1;
        entry[6] = 32;
        const quint32 length = quint32(bytes.size());
        const quint32 offset = quint32(dataStart + data.size());
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = char(length >> (8 * i));
            entry[12 + i] = char(offset >> (8 * i));
        }
        directory += entry;
        data += bytes;
    }
    return header + directory + data;
}

// A BMP file of a picture `width` pixels wide: a 40-byte header for bitCount bits per pixel,
// compression, masks (bit fields) or colour table, and the stored rows.
QByteArray Bitmap(qint32 width, qint32 height, int bitCount, quint32 compression, const QByteArray& masksOrTable,
                  const QByteArray& rows) {
    return BmpFile(Le({{4, 40}, {4, quint32(width)}, {4, quint32(height)}, {2, 1}, {2, quint32(bitCount)},
                       {4, compression}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}}),
                   masksOrTable, rows);
}

// A 24-bit picture of width x height whose stored rows are all one colour.
QByteArray Bitmap24(qint32 width, qint32 height) {
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    QByteArray row;
    for (int x = 0; x < width; ++x)
        row += QByteArray::fromHex("2080e0");
    row.resize(stride, '\0');
    return Bitmap(width, height, 24, 0, {}, row.repeated(height));
}

// A colour table of four-byte entries (blue, green, red, unused).
QByteArray Table(const QList<QRgb>& colours) {
    QByteArray table;
    for (QRgb colour : colours)
        table.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour))).append('\0');
    return table;
}

// An icon of one 2 x 2 bitmap entry with the given bit count and colours used, a colour table
// of 256 entries and enough bits for 8 bits per pixel.
QByteArray IconBitmap(int bitCount, quint32 coloursUsed) {
    QByteArray dib = Le({{4, 40}, {4, 2}, {4, 4}, {2, 1}, {2, quint32(bitCount)}, {4, 0}, {4, 0}, {4, 0}, {4, 0},
                         {4, coloursUsed}, {4, 0}});
    dib += QByteArray(256 * 4, '\x40') + QByteArray(2 * 8, '\x01') + QByteArray(2 * 4, '\0');
    return IconOf({{2, dib}});
}

// The JPEG bytes that the picture route writes for path, or the error number it raises.
QByteArray ConvertedBytes(const QString& path, const QString& output) {
    try {
        jpeg::SavePictureAsJpeg(picture::LoadPicture(path), output, 85);
    } catch (const errors::ErrorRecord& error) {
        return "error " + QByteArray::number(error.number);
    }
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable output");
}

// Sets glibc's fill of fresh memory to ~perturb (and of freed memory to perturb); false when
// fresh blocks, small and large, do not come back filled, as when the thread cache hands them
// out (the test runs with GLIBC_TUNABLES=glibc.malloc.tcache_count=0).
bool FillFreshMemory(int perturb) {
    mallopt(M_PERTURB, perturb);
    for (size_t size : {size_t(100), size_t(64) << 10, size_t(8) << 20}) {
        auto* block = static_cast<volatile uchar*>(malloc(size));
        const bool filled = block && block[0] == uchar(~perturb) && block[size - 1] == uchar(~perturb);
        free(const_cast<uchar*>(block));
        if (!filled)
            return false;
    }
    return true;
}

long PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT

private slots:
    void bmpSuiteSizes_data();
    void bmpSuiteSizes();
    void bmpVariantsAgree_data();
    void bmpVariantsAgree();
    void wideBitFieldsMatchTheirReference();
    void bmpOrientationAndChannels();
    void grayStaysGray_data();
    void grayStaysGray();
    void gifFirstFrame();
    void iconLargestEntry_data();
    void iconLargestEntry();
    void transparentPixelsBecomeWhite_data();
    void transparentPixelsBecomeWhite();
    void malformedFilesNeverCrash_data();
    void malformedFilesNeverCrash();
    void corruptFilesRaise481_data();
    void corruptFilesRaise481();
    void notAFile_data();
    void notAFile();
    void iconAndMaskOnWhite();
    void rewrittenBmpHeaders_data();
    void rewrittenBmpHeaders();
    void contentDecides_data();
    void contentDecides();
    void absurdDeclaredSize();
    void hostileChunkLengths_data();
    void hostileChunkLengths();
    void savesLoadedPicturesAsJpeg();
    void staleMemoryNeverShows_data();
    void staleMemoryNeverShows();
    void bitFieldsScaleExactly_data();
    void bitFieldsScaleExactly();
    void skippedPixelsAreWhite();
    void picturesCutShort_data();
    void picturesCutShort();
    void iconBitmapsTheReaderLeavesUnwritten_data();
    void iconBitmapsTheReaderLeavesUnwritten();
};

void TestPictureLoader::bmpSuiteSizes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");  // as ImageMagick's identify reports it
    const QSize common(127, 64);
    for (const char* name : {"pal1", "pal1bg", "pal1wb", "pal4", "pal4rle", "pal8-0", "pal8", "pal8os2", "pal8rle",
                             "pal8topdown", "pal8v4", "pal8v5", "rgb16-565", "rgb16-565pal", "rgb16", "rgb24",
                             "rgb24pal", "rgb32", "rgb32bf"})
        QTest::newRow(name) << QStringLiteral("%1.bmp").arg(QLatin1String(name)) << common;
    QTest::newRow("pal8nonsquare") << QStringLiteral("pal8nonsquare.bmp") << QSize(127, 32);
    QTest::newRow("pal8w124") << QStringLiteral("pal8w124.bmp") << QSize(124, 61);
    QTest::newRow("pal8w125") << QStringLiteral("pal8w125.bmp") << QSize(125, 62);
    QTest::newRow("pal8w126") << QStringLiteral("pal8w126.bmp") << QSize(126, 63);
}

void TestPictureLoader::bmpSuiteSizes() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QImage image;
    QCOMPARE(LoadError(Corpus(QStringLiteral("bmp/bmpsuite/good/")) + file, &image), 0);
    QCOMPARE(image.size(), size);
    QVERIFY(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Grayscale8);
}

void TestPictureLoader::bmpVariantsAgree_data() {
    // Different encodings of one picture must load to the same pixels.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::newRow("top-down") << "good/pal8topdown.bmp" << "good/pal8.bmp";
    QTest::newRow("rle8") << "good/pal8rle.bmp" << "good/pal8.bmp";
    QTest::newRow("os2 header") << "good/pal8os2.bmp" << "good/pal8.bmp";
    QTest::newRow("v5 header") << "good/pal8v5.bmp" << "good/pal8.bmp";
    QTest::newRow("rle4") << "good/pal4rle.bmp" << "good/pal4.bmp";
    QTest::newRow("32-bit") << "good/rgb32.bmp" << "good/rgb24.bmp";
    QTest::newRow("32-bit bitfields") << "good/rgb32bf.bmp" << "good/rgb24.bmp";
    // Header forms the image reader misreads until they are rewritten.
    QTest::newRow("os2 1.x, short colour table") << "questionable/pal8os2sp.bmp" << "good/pal8.bmp";
    QTest::newRow("os2 2.x, 64-byte header") << "questionable/pal8os2v2.bmp" << "good/pal8.bmp";
    QTest::newRow("os2 2.x, 16-byte header") << "questionable/pal8os2v2-16.bmp" << "good/pal8.bmp";
    QTest::newRow("52-byte header with masks") << "questionable/rgb32h52.bmp" << "good/rgb24.bmp";
    QTest::newRow("56-byte header with alpha mask") << "questionable/rgba32h56.bmp" << "questionable/rgba32.bmp";
    // A 32-bit picture without an alpha mask is opaque, whatever its fourth bytes hold.
    QTest::newRow("32-bit, fourth bytes set") << "questionable/rgb32fakealpha.bmp" << "good/rgb24.bmp";
    QTest::newRow("alpha bit fields after a 40-byte header") << "questionable/rgba32abf.bmp" << "questionable/rgba32.bmp";
    // Pixels that run-length codes skip are transparent: on white, as the white of the original.
    QTest::newRow("rle8, skipped pixels") << "questionable/pal8rletrns.bmp" << "good/pal8.bmp";
    QTest::newRow("rle4, skipped pixels") << "questionable/pal4rletrns.bmp" << "good/pal4.bmp";
    // Runs that go past the end of a row lose the pixels past it.
    QTest::newRow("rle8, runs past the row") << "../broken/rle8_row-overflow.bmp" << "../photo_8bit_rle8.bmp";
    QTest::newRow("colour table of 300 entries") << "questionable/pal8oversizepal.bmp" << "good/pal8.bmp";
}

void TestPictureLoader::bmpVariantsAgree() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QFETCH(QString, reference);
    const QString folder = Corpus(QStringLiteral("bmp/bmpsuite/"));
    QCOMPARE(picture::LoadPicture(folder + file), picture::LoadPicture(folder + reference));
}

void TestPictureLoader::wideBitFieldsMatchTheirReference() {
    // 11-bit red and green, 10-bit blue: the picture of rgb24.bmp, within the file's own rounding
    // (some of its values were rounded the other way when it was made).
    REQUIRE_CORPUS();
    const QString folder = Corpus(QStringLiteral("bmp/bmpsuite/"));
    const QImage wide = picture::LoadPicture(folder + QStringLiteral("questionable/rgb32-111110.bmp"));
    const QImage reference = picture::LoadPicture(folder + QStringLiteral("good/rgb24.bmp"));
    QCOMPARE(wide.size(), reference.size());
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x)
            QVERIFY2(Near(wide.pixel(x, y), reference.pixel(x, y), 1),
                     qPrintable(Describe(wide.pixel(x, y)) + QStringLiteral(" instead of ") +
                                Describe(reference.pixel(x, y))));
}

void TestPictureLoader::bmpOrientationAndChannels() {
    // A bottom-up 24-bit photo stored as BGR: colours as ImageMagick reads them.
    REQUIRE_CORPUS();
    const QImage image = picture::LoadPicture(Corpus(QStringLiteral("bmp/photo_24bit.bmp")));
    QCOMPARE(image.size(), QSize(128, 128));
    QCOMPARE(image.pixel(0, 0), qRgb(20, 21, 67));
    QCOMPARE(image.pixel(127, 0), qRgb(78, 116, 189));
    QCOMPARE(image.pixel(0, 127), qRgb(197, 160, 142));
    QCOMPARE(image.pixel(64, 64), qRgb(173, 70, 55));
}

void TestPictureLoader::grayStaysGray_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("gray");
    QTest::newRow("gray palette rle8") << "bmp/gradient_8bit-gray_rle8_256x10.bmp" << true;
    QTest::newRow("black and white") << "bmp/bmpsuite/good/pal1.bmp" << true;
    QTest::newRow("two colours") << "bmp/bmpsuite/good/pal1bg.bmp" << false;
    QTest::newRow("colour palette") << "bmp/photo_8bit_rle8.bmp" << false;
    QTest::newRow("24-bit") << "bmp/photo_24bit.bmp" << false;
}

void TestPictureLoader::grayStaysGray() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QFETCH(bool, gray);
    const QImage image = picture::LoadPicture(Corpus(file));
    QCOMPARE(image.format(), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

void TestPictureLoader::gifFirstFrame() {
    // Pixels where the first frame differs from every later one (values from ImageMagick).
    REQUIRE_CORPUS();
    const QImage chi = picture::LoadPicture(Corpus(QStringLiteral("gif/animated_31f_transparent_looping.gif")));
    QCOMPARE(chi.size(), QSize(320, 240));
    QCOMPARE(chi.pixel(115, 159), qRgb(0xFE, 0xFF, 0xFC));
    QCOMPARE(chi.pixel(200, 64), qRgb(0xFE, 0xFF, 0xFC));

    const QImage dispose = picture::LoadPicture(Corpus(QStringLiteral("gif/animated_5f_dispose-background.gif")));
    QCOMPARE(dispose.size(), QSize(100, 100));
    QCOMPARE(dispose.pixel(6, 14), qRgb(0x87, 0xCE, 0xEB));
    QCOMPARE(dispose.pixel(24, 18), qRgb(0x1E, 0x90, 0xFF));
}

void TestPictureLoader::iconLargestEntry_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minColours");  // a low-depth entry of the same size has far fewer
    QTest::newRow("23 entries, 256 px PNG") << "ico/23-entries_1-4-8-32bpp_png-compressed-256.ico" << QSize(256, 256)
                                            << 257;
    QTest::newRow("9 entries, 48 px at 4/8/32 bpp") << "ico/9-entries_4-8-32bpp_bmp-only.ico" << QSize(48, 48) << 100;
    QTest::newRow("5 entries, 256 px first") << "ico/5-entries_png-256_plus-32bpp-bmp.ico" << QSize(256, 256) << 0;
    QTest::newRow("3 entries, largest last") << "ico/3-entries_8bpp.ico" << QSize(48, 48) << 0;
    QTest::newRow("bit count 0 in directory") << "ico/1-entry_4bpp_directory-bitcount-zero.ico" << QSize(32, 32) << 0;
}

void TestPictureLoader::iconLargestEntry() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, minColours);
    const QImage image = picture::LoadPicture(Corpus(file));
    QCOMPARE(image.size(), size);
    const int colours = DistinctColours(image);
    QVERIFY2(colours >= minColours, qPrintable(QStringLiteral("%1 colours").arg(colours)));
}

void TestPictureLoader::transparentPixelsBecomeWhite_data() {
    // Expected colours: ImageMagick's image laid on white.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("gif transparent index") << "gif/transparent_single-frame.gif" << QPoint(0, 0) << qRgb(255, 255, 255);
    QTest::newRow("ico clear") << "ico/3-entries_32bpp-alpha.ico" << QPoint(10, 3) << qRgb(255, 255, 255);
    QTest::newRow("ico 35% alpha") << "ico/3-entries_32bpp-alpha.ico" << QPoint(16, 0) << qRgb(193, 215, 234);
    QTest::newRow("ico 63% alpha") << "ico/3-entries_32bpp-alpha.ico" << QPoint(17, 0) << qRgb(145, 183, 215);
    QTest::newRow("ico opaque") << "ico/3-entries_32bpp-alpha.ico" << QPoint(24, 24) << qRgb(254, 231, 101);
    QTest::newRow("ico 24-bit, AND mask") << "ico/1-entry_24bpp.ico" << QPoint(0, 0) << qRgb(255, 255, 255);
    QTest::newRow("ico 24-bit, inside the mask") << "ico/1-entry_24bpp.ico" << QPoint(16, 16) << qRgb(249, 15, 48);
}

void TestPictureLoader::transparentPixelsBecomeWhite() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    const QImage image = picture::LoadPicture(Corpus(file));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    const QRgb actual = image.pixel(point);
    QVERIFY2(Near(actual, colour, 1), qPrintable(Describe(actual) + QStringLiteral(" instead of ") + Describe(colour)));
}

void TestPictureLoader::malformedFilesNeverCrash_data() {
    AddCorpusRows(
        {"bmp/bmpsuite/bad", "bmp/bmpsuite/questionable", "bmp/broken", "gif/broken", "ico/broken", "wmf/broken"});
}

void TestPictureLoader::malformedFilesNeverCrash() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QImage image;
    const int error = LoadError(file, &image);
    if (error == 0) {
        QVERIFY(!image.isNull());
        QVERIFY(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Grayscale8);
    } else {
        QCOMPARE(error, 481);
    }
}

void TestPictureLoader::corruptFilesRaise481_data() {
    QTest::addColumn<QString>("file");
    for (const char* file : {"bmp/bmpsuite/bad/badbitcount.bmp", "bmp/bmpsuite/bad/badwidth.bmp",
                             "bmp/bmpsuite/bad/reallybig.bmp", "bmp/bmpsuite/bad/badplanes.bmp",
                             "gif/broken/zero-width.gif", "gif/broken/decompression-bomb_truncated.gif",
                             "ico/broken/os2-icon-array_with-ico-extension.ico",
                             "wmf/broken/non-placeable_bizarre-record-size_poi61338.wmf"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestPictureLoader::corruptFilesRaise481() {
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QCOMPARE(LoadError(Corpus(file)), 481);
}

void TestPictureLoader::notAFile_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("no such file") << "missing.bmp";
    QTest::newRow("no such folder") << "missing/picture.gif";
    QTest::newRow("folder") << "folder.bmp";
    QTest::newRow("fifo") << "fifo.bmp";  // would block a reader forever
    QTest::newRow("empty path") << "";
}

void TestPictureLoader::notAFile() {
    QFETCH(QString, relativePath);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.bmp"))).constData(), 0600), 0);
    const QString path = relativePath.isEmpty() ? QString() : dir.filePath(relativePath);
    QCOMPARE(LoadError(path), 53);
}

void TestPictureLoader::rewrittenBmpHeaders_data() {
    // Each picture: bottom row red, blue; top row green, white.
    QTest::addColumn<QByteArray>("content");
    const QByteArray indexRows = QByteArray::fromHex("00010000" "02030000");
    // OS/2 1.x core header, 8 bits, a table of four three-byte entries (not 256).
    QTest::newRow("os2 1.x, short table")
        << BmpFile(Le({{4, 12}, {2, 2}, {2, 2}, {2, 1}, {2, 8}}),
                   QByteArray::fromHex("0000ff" "ff0000" "00ff00" "ffffff"), indexRows);
    // OS/2 2.x header cut to 16 bytes, 8 bits, a full table of four-byte entries.
    QByteArray table256 = QByteArray::fromHex("0000ff00" "ff000000" "00ff0000" "ffffff00");
    table256.resize(256 * 4, '\0');
    QTest::newRow("os2 2.x, 16-byte header")
        << BmpFile(Le({{4, 16}, {4, 2}, {4, 2}, {2, 1}, {2, 8}}), table256, indexRows);
    // 52-byte header: bit fields with the masks inside the header.
    const QByteArray pixels32 = Le({{4, 0xff0000}, {4, 0x0000ff}, {4, 0x00ff00}, {4, 0xffffff}});
    QTest::newRow("52-byte header")
        << BmpFile(Le({{4, 52}, {4, 2}, {4, 2}, {2, 1}, {2, 32}, {4, 3}, {4, 16}, {4, 0}, {4, 0}, {4, 0}, {4, 0},
                       {4, 0xff0000}, {4, 0x00ff00}, {4, 0x0000ff}}),
                   {}, pixels32);
}

void TestPictureLoader::rewrittenBmpHeaders() {
    QFETCH(QByteArray, content);
    QImage image;
    QCOMPARE(LoadBytesError(content, QStringLiteral("old.bmp"), &image), 0);
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(1, 0), qRgb(255, 255, 255));
}

void TestPictureLoader::iconAndMaskOnWhite() {
    // A 24-bit icon entry of 2 x 2: bottom row red and a masked pixel, top row blue.
    QByteArray dib = Le({{4, 40}, {4, 2}, {4, 4}, {2, 1}, {2, 24}}) + QByteArray(24, '\0');
    dib += QByteArray::fromHex("0000ff" "0000ff" "0000");  // bottom row (BGR): red, red
    dib += QByteArray::fromHex("ff0000" "ff0000" "0000");  // top row: blue, blue
    dib += QByteArray::fromHex("40000000" "00000000");      // AND mask: bottom right transparent
    QImage image;
    QCOMPARE(LoadBytesError(IconOf({{2, dib}}), QStringLiteral("masked.ico"), &image), 0);
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
}

void TestPictureLoader::contentDecides_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QSize>("size");
    QImage png(21, 13, QImage::Format_RGB32);
    png.fill(qRgb(10, 200, 30));
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(png.save(&buffer, "PNG"));
    }
    QByteArray gifBytes;
    if (!testsupport::CorpusDir().isEmpty()) {
        QFile gif(Corpus(QStringLiteral("gif/interlaced_photo.gif")));
        if (gif.open(QIODevice::ReadOnly))
            gifBytes = gif.readAll();
    }
    QTest::newRow("text named .bmp") << QByteArray("This is not a picture.\n") << "notes.bmp" << 481 << QSize();
    QTest::newRow("empty .bmp") << QByteArray() << "empty.bmp" << 481 << QSize();
    QTest::newRow("png named .bmp") << pngBytes << "picture.bmp" << 0 << QSize(21, 13);
    QTest::newRow("bmp header only") << BmpHeader(16, 16).left(20) << "short.bmp" << 481 << QSize();
    QTest::newRow("gif header only") << QByteArray("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13) << "short.gif" << 481
                                     << QSize();
    QTest::newRow("icon entry past the end") << IconOf({{16, Png(16, 16)}}).left(40) << "short.ico" << 481 << QSize();
    QTest::newRow("metafile, record cut short")
        << QByteArray::fromHex("010009000003" "20000000" "0000" "00000000" "0000" "05000000") << "short.wmf" << 481
        << QSize();
    if (!gifBytes.isEmpty())
        QTest::newRow("gif named .ico") << gifBytes << "photo.ico" << 0 << QSize(159, 203);
}

void TestPictureLoader::contentDecides() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QSize, size);
    QImage image;
    QCOMPARE(LoadBytesError(content, name, &image), error);
    if (error == 0)
        QCOMPARE(image.size(), size);
}

void TestPictureLoader::absurdDeclaredSize() {
    // Tiny files whose headers ask for gigabytes are refused rather than allocated.
    QTemporaryDir dir;
    const QList<QSize> sizes{{30000, 30000}, {70000, 10}, {10, 70000}, {65535, 65535}};
    for (const QSize& size : sizes) {
        const QString path = dir.filePath(QStringLiteral("big.bmp"));
        QVERIFY(WriteFile(path, BmpHeader(size.width(), size.height())));
        QCOMPARE(LoadError(path), 481);
    }
}

void TestPictureLoader::hostileChunkLengths_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");  // invalid: error 481
    QTest::newRow("png tEXt") << PngWithHugeChunk("tEXt") << "text.png" << QSize();
    QTest::newRow("png iTXt") << PngWithHugeChunk("iTXt") << "itext.bmp" << QSize();
    QTest::newRow("ico png entry") << IconOf({{4, PngWithHugeChunk("tEXt")}}) << "one.ico" << QSize();
    QTest::newRow("ico good entry beside it")
        << IconOf({{48, PngWithHugeChunk("tEXt")}, {16, Png(16, 16)}, {8, Png(8, 8)}}) << "two.ico" << QSize(16, 16);
}

void TestPictureLoader::hostileChunkLengths() {
    // A few hundred bytes declaring a 2 GB chunk must not make the decoder take that much memory.
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QImage image;
    QCOMPARE(LoadBytesError(content, name, &image), size.isValid() ? 0 : 481);
    if (size.isValid())
        QCOMPARE(image.size(), size);
    QVERIFY2(PeakResidentMb() < 512, qPrintable(QStringLiteral("peak %1 MB").arg(PeakResidentMb())));
}

void TestPictureLoader::savesLoadedPicturesAsJpeg() {
    // Loaded pictures go through the JPEG writer; the results are kept for a look by eye.
    REQUIRE_CORPUS();
    const QString artefacts = testsupport::ArtefactsDir();
    const QStringList files{"bmp/photo_24bit.bmp", "bmp/bmpsuite/good/pal8.bmp", "bmp/gradient_8bit-gray_rle8_256x10.bmp",
                            "gif/transparent_single-frame.gif", "ico/3-entries_32bpp-alpha.ico"};
    for (const QString& file : files) {
        const QImage loaded = picture::LoadPicture(Corpus(file));
        const QString out = artefacts + QStringLiteral("/loader_") + QFileInfo(file).completeBaseName() +
                            QStringLiteral(".jpg");
        jpeg::SavePictureAsJpeg(loaded, out, 92);
        const QImage written(out);
        QCOMPARE(written.size(), loaded.size());
        QCOMPARE(written.format() == QImage::Format_Grayscale8, loaded.format() == QImage::Format_Grayscale8);
        const double psnr = testsupport::Psnr(loaded, written);
        QVERIFY2(psnr >= 32, qPrintable(file + QStringLiteral(": PSNR %1 dB").arg(psnr)));
    }
}

void TestPictureLoader::staleMemoryNeverShows_data() {
    AddCorpusRows({"bmp", "bmp/bmpsuite/good", "bmp/bmpsuite/questionable", "bmp/bmpsuite/bad", "bmp/broken",
                   "gif/broken", "ico/broken"});
}

void TestPictureLoader::staleMemoryNeverShows() {
    // Each file is converted twice, fresh memory filled differently each time; a JPEG that
    // changes shows memory the loader never wrote.
    REQUIRE_CORPUS();
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.jpg"));
    const bool filled = FillFreshMemory(0x3C);
    const QByteArray first = ConvertedBytes(file, output);
    const bool refilled = FillFreshMemory(0xEE);
    const QByteArray second = ConvertedBytes(file, output);
    mallopt(M_PERTURB, 0);
    QVERIFY2(filled && refilled, "fresh memory was not filled; run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0");
    QVERIFY2(first == second, qPrintable(QStringLiteral("%1 and %2 bytes").arg(first.size()).arg(second.size())));
}

void TestPictureLoader::bitFieldsScaleExactly_data() {
    // One pixel each; a channel of n bits scales to 0..255 as value * 255 / (2^n - 1), rounded.
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("masks");
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<QRgb>("colour");
    const QByteArray rgb565 = Le({{4, 0xf800}, {4, 0x07e0}, {4, 0x001f}});
    const QByteArray rgb231 = Le({{4, 0x30}, {4, 0x0e}, {4, 0x01}});
    const QByteArray rgb111110 = Le({{4, 0xffe00000}, {4, 0x001ffc00}, {4, 0x000003ff}});
    const QByteArray red32 = Le({{4, 0xffffffff}, {4, 0}, {4, 0}});
    const QByteArray argb4444 = Le({{4, 0x0f00}, {4, 0x00f0}, {4, 0x000f}, {4, 0xf000}});
    QTest::newRow("5-5-5, full") << 16 << 0 << QByteArray() << 0x7fffu << qRgb(255, 255, 255);
    QTest::newRow("5-5-5, middle") << 16 << 0 << QByteArray() << 0x4210u << qRgb(132, 132, 132);
    QTest::newRow("5-6-5, middle") << 16 << 3 << rgb565 << 0x8410u << qRgb(132, 130, 132);
    QTest::newRow("5-6-5, lowest step") << 16 << 3 << rgb565 << 0x0821u << qRgb(8, 4, 8);
    QTest::newRow("2-3-1") << 16 << 3 << rgb231 << 0x1bu << qRgb(85, 182, 255);
    QTest::newRow("11-11-10") << 32 << 3 << rgb111110 << 0x801ffe00u << qRgb(128, 255, 128);
    QTest::newRow("one 32-bit channel") << 32 << 3 << red32 << 0x80000000u << qRgb(128, 0, 0);
    QTest::newRow("4-4-4-4, clear") << 16 << 6 << argb4444 << 0x0f00u << qRgb(255, 255, 255);
    QTest::newRow("4-4-4-4, opaque") << 16 << 6 << argb4444 << 0xf0f0u << qRgb(0, 255, 0);
    QTest::newRow("4-4-4-4, a third") << 16 << 6 << argb4444 << 0x5f00u << qRgb(255, 170, 170);
}

void TestPictureLoader::bitFieldsScaleExactly() {
    QFETCH(int, bitCount);
    QFETCH(int, compression);
    QFETCH(QByteArray, masks);
    QFETCH(quint32, pixel);
    QFETCH(QRgb, colour);
    QImage image;
    const QByteArray bitmap = Bitmap(1, 1, bitCount, quint32(compression), masks, Le({{4, pixel}}));
    QCOMPARE(LoadBytesError(bitmap, QStringLiteral("pixel.bmp"), &image), 0);
    QCOMPARE(Describe(image.pixel(0, 0)), Describe(colour));
}

void TestPictureLoader::skippedPixelsAreWhite() {
    // 4 x 3, stored bottom row first: two red pixels, a delta one right and one row on, a blue
    // pixel, end of line, end of bitmap. Every pixel the codes do not reach is white.
    const QByteArray codes = QByteArray::fromHex("0200" "00020101" "0101" "0000" "0001");
    QImage image;
    const QByteArray bitmap = Bitmap(4, 3, 8, 1, Table({qRgb(255, 0, 0), qRgb(0, 0, 255)}), codes);
    QCOMPARE(LoadBytesError(bitmap, QStringLiteral("skips.bmp"), &image), 0);
    const QRgb w = qRgb(255, 255, 255), r = qRgb(255, 0, 0), b = qRgb(0, 0, 255);
    const QList<QList<QRgb>> expected{{w, w, w, w}, {w, w, w, b}, {r, r, w, w}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            QVERIFY2(image.pixel(x, y) == expected[y][x], qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y)
                                                                    .arg(Describe(image.pixel(x, y)))));
}

void TestPictureLoader::picturesCutShort_data() {
    // Pixel data that end before the picture does are refused; a file that lacks only the
    // padding at the end of its last row has every pixel.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    const QByteArray square = Bitmap24(300, 300);
    QTest::newRow("bmp, first 1000 bytes") << square.left(1000) << "cut.bmp" << 481;
    QTest::newRow("bmp, last row cut") << square.left(square.size() - 100) << "cut.bmp" << 481;
    const QByteArray padded = Bitmap24(301, 3);  // rows of 903 bytes and one of padding
    QTest::newRow("bmp, last padding missing") << padded.left(padded.size() - 1) << "padding.bmp" << 0;
    QTest::newRow("bmp, last pixel byte missing") << padded.left(padded.size() - 2) << "cut.bmp" << 481;
    const QByteArray table = Table({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)});
    const QByteArray rows = QByteArray::fromHex("0401" "0000" "0402" "0000" "0403");  // no end codes
    QTest::newRow("rle8 reaching the last row") << Bitmap(4, 3, 8, 1, table, rows) << "runs.bmp" << 0;
    QTest::newRow("rle8 ending a row early") << Bitmap(4, 3, 8, 1, table, rows.left(6)) << "runs.bmp" << 481;
    QTest::newRow("rle8 ending where the last row starts") << Bitmap(4, 3, 8, 1, table, rows.left(8)) << "runs.bmp"
                                                           << 481;
    QTest::newRow("rle8 ending inside the last row") << Bitmap(4, 3, 8, 1, table, rows.left(8) + QByteArray::fromHex("0201"))
                                                     << "runs.bmp" << 481;
    QTest::newRow("rle8 of one row, no codes") << Bitmap(4, 1, 8, 1, table, {}) << "runs.bmp" << 481;
    QTest::newRow("rle8 of one row, one run") << Bitmap(4, 1, 8, 1, table, rows.left(2)) << "runs.bmp" << 0;
    const QByteArray gif = testsupport::SolidGif({40, 30}, qRgb(0, 0, 255));
    QTest::newRow("gif without its trailer") << gif.chopped(1) << "open.gif" << 0;
    QTest::newRow("gif, data blocks not closed") << gif.chopped(2) << "cut.gif" << 481;
    QTest::newRow("gif, half of it") << gif.left(gif.size() / 2) << "cut.gif" << 481;
}

void TestPictureLoader::picturesCutShort() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(int, error);
    QCOMPARE(LoadBytesError(content, name), error);
}

void TestPictureLoader::iconBitmapsTheReaderLeavesUnwritten_data() {
    // Found by fuzzing: the icon reader allocates such a bitmap and hands it back without
    // writing its pixels. They are refused like any unreadable entry.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("error");
    QTest::newRow("2 bits per pixel") << IconBitmap(2, 0) << 481;
    QTest::newRow("colour count past 2^31") << IconBitmap(4, 0x99000000) << 481;
    QTest::newRow("8 bits, 256 colours") << IconBitmap(8, 256) << 0;
}

void TestPictureLoader::iconBitmapsTheReaderLeavesUnwritten() {
    QFETCH(QByteArray, content);
    QFETCH(int, error);
    QCOMPARE(LoadBytesError(content, QStringLiteral("icon.ico")), error);
}

QTEST_MAIN(TestPictureLoader)
#include "test_picture_loader.moc"
