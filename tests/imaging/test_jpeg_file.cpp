// The one JPEG encoder: the row layouts it reads, the chroma and table rules, and what a failed
// write leaves behind.

#include "imaging/jpeg_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct Decoded {
    int components = 0;
    int lumaH = 0, lumaV = 0;
    std::vector<std::uint8_t> firstPixel;
};

// Reads the header and the first scanline only, then abandons the decode. If the file cannot be
// opened, it returns the zero defaults with an empty firstPixel.
Decoded Decode(const QString& path) {
    Decoded out;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    out.components = cinfo.num_components;
    // The first component's sampling factors tell the chroma layout apart: 2 × 2 means 4:2:0 and 1
    // × 1 means 4:4:4.
    out.lumaH = cinfo.comp_info[0].h_samp_factor;
    out.lumaV = cinfo.comp_info[0].v_samp_factor;
    jpeg_start_decompress(&cinfo);
    std::vector<std::uint8_t> row(std::size_t(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    out.firstPixel.assign(row.begin(), row.begin() + cinfo.output_components);
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return out;
}

// One row of a uniform colour (r, g, b) in the given layout.
std::vector<std::uint8_t> UniformRow(imaging::JpegInput input, int width, std::uint8_t r, std::uint8_t g,
                                     std::uint8_t b) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
        // Gray8 uses only r, one byte per pixel. Bgrx8 and Xrgb8 take four bytes per pixel, with a
        // 0xff filler after or before the colour.
        switch (input) {
        case imaging::JpegInput::Gray8: row.insert(row.end(), {r}); break;
        case imaging::JpegInput::Rgb8: row.insert(row.end(), {r, g, b}); break;
        case imaging::JpegInput::Bgrx8: row.insert(row.end(), {b, g, r, 0xff}); break;
        case imaging::JpegInput::Xrgb8: row.insert(row.end(), {0xff, r, g, b}); break;
        }
    }
    return row;
}

}  // namespace

Q_DECLARE_METATYPE(imaging::JpegInput)

class TestJpegFile : public QObject {
    Q_OBJECT
private slots:
    void layoutsAndChroma_data() {
        QTest::addColumn<imaging::JpegInput>("input");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("lumaFactor");
        QTest::newRow("gray") << imaging::JpegInput::Gray8 << 85 << 1 << 1;
        // Qualities up to 89 give subsampled chroma, with a luma factor of 2. From 90 up, chroma
        // is kept whole, whatever the input layout.
        QTest::newRow("rgb 89: 4:2:0") << imaging::JpegInput::Rgb8 << 89 << 3 << 2;
        QTest::newRow("rgb 90: 4:4:4") << imaging::JpegInput::Rgb8 << 90 << 3 << 1;
        QTest::newRow("bgrx") << imaging::JpegInput::Bgrx8 << 85 << 3 << 2;
        QTest::newRow("xrgb") << imaging::JpegInput::Xrgb8 << 95 << 3 << 1;
    }
    void layoutsAndChroma() {
        QFETCH(imaging::JpegInput, input);
        QFETCH(int, quality);
        QFETCH(int, components);
        QFETCH(int, lumaFactor);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.jpg"));
        const int width = 32, height = 16;
        const std::vector<std::uint8_t> row = UniformRow(input, width, 200, 40, 90);
        {
            imaging::JpegFile file(QFile::encodeName(path).toStdString(), width, height, input, quality);
            for (int y = 0; y < height; ++y)
                file.WriteRow(row.data());
            file.Commit();
        }
        const Decoded decoded = Decode(path);
        QCOMPARE(decoded.components, components);
        QCOMPARE(decoded.lumaH, lumaFactor);
        QCOMPARE(decoded.lumaV, lumaFactor);
        const std::vector<int> expected =
            components == 1 ? std::vector<int>{200} : std::vector<int>{200, 40, 90};
        for (std::size_t c = 0; c < expected.size(); ++c)
            QVERIFY2(std::abs(decoded.firstPixel[c] - expected[c]) <= 3, qPrintable(QString::number(c)));
        // Hidden files are listed too. This shows the write leaves only out.jpg behind, with no
        // other file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.jpg")});
    }

    // Optimised tables while the coefficients (two bytes each) fit in 96 MB.
    void optimisedTablesWithinBudget_data() {
        QTest::addColumn<int>("megapixels");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("optimised");
        // Each coefficient takes two bytes. 4:2:0 uses 1.5 coefficients per pixel, 32 × 1,048,576
        // pixels × 3 bytes is exactly 96 × 1,048,576, and 33 MP goes over. For 4:4:4 that is 6
        // bytes per pixel (16 MP), and for gray 2 bytes per pixel (48 MP).
        QTest::newRow("32 MP 4:2:0") << 32 << 3 << 85 << true;
        QTest::newRow("33 MP 4:2:0") << 33 << 3 << 85 << false;
        QTest::newRow("16 MP 4:4:4") << 16 << 3 << 90 << true;
        QTest::newRow("17 MP 4:4:4") << 17 << 3 << 90 << false;
        QTest::newRow("48 MP gray") << 48 << 1 << 90 << true;
        QTest::newRow("49 MP gray") << 49 << 1 << 85 << false;
    }
    void optimisedTablesWithinBudget() {
        QFETCH(int, megapixels);
        QFETCH(int, components);
        QFETCH(int, quality);
        QFETCH(bool, optimised);
        // The first two arguments multiply to megapixels × 1,048,576 pixels, so each row sits
        // exactly at or just past the budget.
        QCOMPARE(imaging::UsesOptimisedTables(1024 * 1024, std::uint32_t(megapixels), components, quality), optimised);
    }

    void abandonedFileLeavesTargetAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.jpg"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older result");
        old.close();
        {
            // The writer gets a row but Commit is never called. Once it is destroyed, the earlier
            // file must keep its content and no extra file may be left.
            imaging::JpegFile file(QFile::encodeName(path).toStdString(), 8, 8, imaging::JpegInput::Gray8, 85);
            const std::vector<std::uint8_t> row(8, 128);
            file.WriteRow(row.data());
        }  // never committed
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older result"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.jpg")});
    }

    // A target whose folder is missing, or takes no new file, fails to be created and leaves no
    // descriptor open.
    void uncreatableTargetIsACreateFailure_data() {
        QTest::addColumn<bool>("inTemp");
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << true << QStringLiteral("none/out.jpg");
        QTest::newRow("folder without new files") << false << QStringLiteral("/proc/out.jpg");
    }

    void uncreatableTargetIsACreateFailure() {
        QFETCH(bool, inTemp);
        QFETCH(QString, target);
        QTemporaryDir dir;
        // Counts the process's open descriptors by listing /proc/self/fd. Each call to this
        // counter opens its own descriptor while listing, so the before and after counts stay
        // comparable.
        const auto openDescriptors = [] {
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = openDescriptors();
        try {
            imaging::JpegFile file(QFile::encodeName(inTemp ? dir.filePath(target) : target).toStdString(), 8, 8,
                                   imaging::JpegInput::Rgb8, 85);
            // This line is reached only if the constructor does not throw.
            QFAIL("no error");
        } catch (const imaging::JpegError& error) {
            // A missing folder and /proc, which takes no new files, must both be reported as a
            // Create failure.
            QCOMPARE(int(error.kind), int(imaging::JpegError::Kind::Create));
        }
        QCOMPARE(openDescriptors(), before);
    }
};

// No application object is needed.
QTEST_APPLESS_MAIN(TestJpegFile)
#include "test_jpeg_file.moc"
