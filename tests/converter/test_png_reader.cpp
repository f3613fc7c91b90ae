// Our PNG reader against the libspng path, in process: every generated kind of PNG (each colour
// type and depth, tRNS, every filter, split image data, profiles, texts, damaged files) and every
// PNG of the real-file corpus give the same header, the same rows byte for byte and the same
// verdict on both. Files our reader should read alone are read with the file deleted after
// opening, so a silent hand-over to libspng shows. The SSE2 unfiltering matches the plain loops.

#include "support/picture_support.h"

#include "formats.h"
#include "png_kinds.h"
#include "png_reader.h"
#include "png_unfilter.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

struct Decoded {
    bool failed = false;
    QString error;
    image::Header header;
    std::vector<std::uint8_t> rows;
};

// Reads every row of an opened source; with `target`, upright RGB and gray rows go into memory the
// consumer hands out, as the converter's decoding thread does.
Decoded ReadAll(const std::function<std::unique_ptr<image::Source>()>& open, bool target = false,
                const std::function<void()>& afterOpen = {}) {
    Decoded decoded;
    try {
        auto source = open();
        if (!source)
            throw image::Error("not taken");
        decoded.header = source->header();
        if (afterOpen)
            afterOpen();
        const std::size_t rowBytes = std::size_t(decoded.header.width) * image::BytesPerPixel(decoded.header.layout);
        std::vector<std::vector<std::uint8_t>> targets(3, std::vector<std::uint8_t>(rowBytes));
        std::size_t next = 0;
        if (target && (decoded.header.layout == image::Layout::Rgb8 || decoded.header.layout == image::Layout::Gray8))
            source->SetRowTarget([&] { return targets[next++ % targets.size()].data(); });
        source->ReadRows([&](const std::uint8_t* row) {
            decoded.rows.insert(decoded.rows.end(), row, row + rowBytes);
            return true;
        });
    } catch (const image::Error& error) {
        decoded.failed = true;
        decoded.error = QString::fromUtf8(error.what());
    }
    return decoded;
}

void CompareDecoded(const Decoded& ours, const Decoded& reference) {
    QCOMPARE(ours.failed, reference.failed);
    QCOMPARE(ours.error, reference.error);
    if (reference.failed)
        return;
    QCOMPARE(ours.header.width, reference.header.width);
    QCOMPARE(ours.header.height, reference.header.height);
    QCOMPARE(int(ours.header.layout), int(reference.header.layout));
    QCOMPARE(ours.header.grayOutput, reference.header.grayOutput);
    QVERIFY(ours.header.icc == reference.header.icc);
    QCOMPARE(ours.rows.size(), reference.rows.size());
    const auto mismatch = std::mismatch(ours.rows.begin(), ours.rows.end(), reference.rows.begin());
    QVERIFY2(mismatch.first == ours.rows.end(),
             qPrintable(QString("first different byte at %1").arg(mismatch.first - ours.rows.begin())));
}

image::Limits TestLimits() {
    return image::Limits{};
}

}  // namespace

class PngReader : public QObject {
    Q_OBJECT

private slots:
    // The vector code, one row at a time and two rows at once, gives what the plain loops give.
    void unfilterMatchesPlain() {
        std::mt19937 random(7);
        auto fill = [&](std::vector<std::uint8_t>& bytes) {
            for (auto& b : bytes)
                b = std::uint8_t(random());
        };
        for (unsigned bpp = 1; bpp <= 8; ++bpp) {
            for (std::size_t pixels : {1, 2, 5, 16, 33, 250}) {
                const std::size_t bytes = pixels * bpp;
                for (unsigned first = 0; first <= 4; ++first) {
                    for (unsigned second = 0; second <= 4; ++second) {
                        std::vector<std::uint8_t> prev(bytes), row(bytes), next(bytes);
                        fill(prev);
                        fill(row);
                        fill(next);
                        std::vector<std::uint8_t> plainRow = row, plainNext = next, single = row;
                        pngunfilter::UnfilterPlain(first, plainRow.data(), prev.data(), bytes, bpp);
                        pngunfilter::UnfilterPlain(second, plainNext.data(), plainRow.data(), bytes, bpp);
                        pngunfilter::Unfilter(first, single.data(), prev.data(), bytes, bpp);
                        pngunfilter::UnfilterPair(first, row.data(), prev.data(), second, next.data(), bytes, bpp);
                        const QString where =
                            QString("filters %1, %2, %3 bytes per pixel, %4 pixels").arg(first).arg(second).arg(bpp).arg(pixels);
                        QVERIFY2(single == plainRow, qPrintable(where));
                        QVERIFY2(row == plainRow && next == plainNext, qPrintable(where));
                    }
                }
            }
        }
    }

    void generatedKinds_data() {
        QTest::addColumn<int>("index");
        const auto kinds = pngkinds::AllKinds();
        for (std::size_t i = 0; i < kinds.size(); ++i)
            QTest::newRow(kinds[i].name.c_str()) << int(i);
    }
    void generatedKinds() {
        QFETCH(int, index);
        const pngkinds::Kind kind = pngkinds::AllKinds()[std::size_t(index)];
        QTemporaryDir dir;
        const std::string path = dir.filePath("kind.png").toStdString();
        const std::vector<std::uint8_t> bytes = pngkinds::Write(kind);
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        file.close();

        const image::Limits limits = TestLimits();
        const Decoded reference = ReadAll([&] { return formats::OpenPngLibspng(path, limits); });
        if (kind.damage == pngkinds::Damage::None)
            QVERIFY2(!reference.failed, qPrintable(reference.error));
        CompareDecoded(ReadAll([&] { return formats::OpenPng(path, limits); }), reference);
        CompareDecoded(ReadAll([&] { return formats::OpenPng(path, limits); }, true), reference);
        if (kind.ReadAlone()) {
            // Once open, our reader needs no second look at the file.
            CompareDecoded(ReadAll([&] { return pngreader::Open(path, limits); }, false,
                                   [&] { QFile::remove(QString::fromStdString(path)); }),
                           reference);
        }
    }

    void corpusFiles_data() {
        QTest::addColumn<QString>("path");
        const QString corpus = testsupport::CorpusDir();
        if (corpus.isEmpty()) {
            QTest::newRow("no corpus") << QString();
            return;
        }
        QDirIterator it(corpus + "/png", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::newRow(qPrintable(path.mid(corpus.size() + 1))) << path;
        }
    }
    void corpusFiles() {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("../shared/corpus is absent: the real PNG files were not compared");
        const std::string file = path.toStdString();
        const image::Limits limits = TestLimits();
        CompareDecoded(ReadAll([&] { return formats::OpenPng(file, limits); }, true),
                       ReadAll([&] { return formats::OpenPngLibspng(file, limits); }));
    }
};

QTEST_GUILESS_MAIN(PngReader)
#include "test_png_reader.moc"
