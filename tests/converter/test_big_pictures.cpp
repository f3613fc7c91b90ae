// Large pictures in small files: a Group 4 fax scan and a flat PNG, far more pixels than their
// file size suggests, convert like any other picture, at flat memory (the tool's peak resident
// size stays within 64 MB). Only the JPEG size limit refuses a picture for its size.

#include "tool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <spng.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long kMaxPeakKb = 64 * 1024;

// A line drawing: a grid every 500 pixels, lines 3 pixels wide.
bool OnLine(quint32 position) { return position % 500 < 3; }

// A row of the drawing, one byte per pixel: all ink on a horizontal line, else ink where the
// vertical lines cross it.
std::vector<std::uint8_t> DrawingRow(quint32 width, bool onLine, std::uint8_t ink, std::uint8_t paper) {
    std::vector<std::uint8_t> row(width);
    for (quint32 x = 0; x < width; ++x)
        row[x] = onLine || OnLine(x) ? ink : paper;
    return row;
}

// A 1-bit drawing in one Group 4 strip, as scanners write it.
bool WriteFaxTiff(const QString& path, quint32 width, quint32 height) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> rows[2];  // between lines, on a line
    for (int onLine = 0; onLine < 2; ++onLine) {
        const std::vector<std::uint8_t> pixels = DrawingRow(width, onLine, 1, 0);
        rows[onLine].resize((width + 7) / 8);
        for (quint32 x = 0; x < width; ++x)
            rows[onLine][x / 8] |= std::uint8_t(pixels[x] << (7 - x % 8));
    }
    bool ok = true;
    for (quint32 y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tif, rows[OnLine(y)].data(), y, 0) == 1;
    TIFFClose(tif);
    return ok;
}

// The same drawing as 8-bit gray PNG rows, encoded one row at a time.
bool WriteFlatPng(const QString& path, quint32 width, quint32 height) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, file);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    bool ok = spng_set_ihdr(ctx, &ihdr) == 0 &&
              spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) == 0;
    std::vector<std::uint8_t> rows[2] = {DrawingRow(width, false, 0, 255), DrawingRow(width, true, 0, 255)};
    for (quint32 y = 0; y < height && ok; ++y) {
        std::vector<std::uint8_t>& row = rows[OnLine(y)];
        const int rc = spng_encode_row(ctx, row.data(), row.size());
        ok = rc == 0 || (rc == SPNG_EOI && y + 1 == height);
    }
    spng_ctx_free(ctx);
    return std::fclose(file) == 0 && ok;
}

// The peak resident size of the tool's own process, in KB, read from /proc while it runs (the
// peak that the kernel reports to the parent would count the test process it was forked from).
long RunMeasuringPeak(const QStringList& args, int& exitCode) {
    QProcess process;
    process.start(tool::Path(), args);
    if (!process.waitForStarted())
        return -1;
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    long peakKb = 0;
    while (!process.waitForFinished(5)) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakKb = std::max(peakKb, line.mid(6).trimmed().split(' ').value(0).toLong());
    }
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return peakKb;
}

}  // namespace

class BigPictures : public QObject {
    Q_OBJECT

private slots:
    void convertAtFlatMemory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("group 4 fax tiff, 16000 x 12000") << "scan.tif" << QSize(16000, 12000);
        QTest::newRow("flat png, 20000 x 20000") << "plan.png" << QSize(20000, 20000);
    }
    void convertAtFlatMemory() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString input = dir.filePath(name);
        const bool written = name.endsWith(".tif") ? WriteFaxTiff(input, size.width(), size.height())
                                                   : WriteFlatPng(input, size.width(), size.height());
        QVERIFY(written);
        QVERIFY2(QFileInfo(input).size() < 1024 * 1024, "the fixture should be a small file");

        const QString output = dir.filePath("out.jpg");
        int exitCode = -1;
        const long peakKb = RunMeasuringPeak({"-q", "85", "-out", "jpeg", "-o", output, input}, exitCode);
        QCOMPARE(exitCode, 0);
        const tool::JpegInfo jpeg = tool::ReadJpeg(output);
        QVERIFY(jpeg.valid);
        QCOMPARE(QSize(jpeg.width, jpeg.height), size);
        QCOMPARE(jpeg.components, 1);
        qInfo("%s: peak resident size %ld KB", qPrintable(name), peakKb);
        QVERIFY2(peakKb > 0 && peakKb <= kMaxPeakKb, qPrintable(QStringLiteral("peak %1 KB").arg(peakKb)));
    }

    // Past the JPEG limit of 65500 pixels a side, the tool says so.
    void overTheJpegLimit() {
        QTemporaryDir dir;
        const QString input = dir.filePath("long.tif");
        QVERIFY(WriteFaxTiff(input, 65501, 8));
        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", "-o", dir.filePath("out.jpg"), input});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.stdErr.contains("65501 x 8") && result.stdErr.contains("at most 65500"), result.stdErr.constData());
        QVERIFY(!QFile::exists(dir.filePath("out.jpg")));
    }
};

QTEST_GUILESS_MAIN(BigPictures)
#include "test_big_pictures.moc"
