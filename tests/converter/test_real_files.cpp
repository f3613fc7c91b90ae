// Every PNG, TIFF and NEF of the real-file corpus: good files convert and match a reference
// decode (Qt for PNG, ImageMagick for TIFF, LibRaw for raw) above 30 dB PSNR at quality 95;
// files the corpus marks broken convert or fail cleanly; PngSuite's x* files and a JPEG
// named .nef are refused with one line and no output.

#include "support/picture_support.h"
#include "tool.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <libraw/libraw.h>

namespace {

constexpr double kMinPsnr = 30.0;

enum class Expect { Converts, ConvertsOrFailsCleanly, Refused };

// LibRaw's own development of a raw file with the converter's settings.
QImage LibRawReference(const QString& path) {
    LibRaw raw;
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_color = 1;
    raw.imgdata.params.output_bps = 8;
    if (raw.open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
        raw.dcraw_process() != LIBRAW_SUCCESS)
        return {};
    int code = 0;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&code);
    if (!developed)
        return {};
    QImage image(developed->data, developed->width, developed->height, developed->width * 3, QImage::Format_RGB888);
    image = image.copy();
    LibRaw::dcraw_clear_mem(developed);
    return image;
}

// Old-style JPEG TIFFs are shown by ImageMagick with a colour cast, so it is no reference there.
bool MagickMisreads(const QString& path) { return path.contains("old-style-jpeg"); }
// Qt ignores the transparent colour of 16-bit RGB PNGs.
bool QtMisreads(const QString& path) { return path.contains(QRegularExpression("/tb.n2c16")); }

}  // namespace

class RealFiles : public QObject {
    Q_OBJECT

private slots:
    void corpusFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("expect");
        const QString corpus = testsupport::CorpusDir();
        if (corpus.isEmpty()) {
            QTest::newRow("no corpus") << QString() << 0;
            return;
        }
        for (const QString sub : {"png", "tiff", "nef"}) {
            QDirIterator it(corpus + "/" + sub, QDir::Files, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << it.next();
            files.sort();
            for (const QString& file : files) {
                const QString name = QFileInfo(file).fileName();
                Expect expect = Expect::Converts;
                if (file.contains("/broken/"))
                    expect = Expect::ConvertsOrFailsCleanly;
                if (file.contains("/mislabelled/") || (file.contains("/pngsuite/") && name.startsWith('x')))
                    expect = Expect::Refused;
                QTest::newRow(qPrintable(file.mid(corpus.size() + 1))) << file << int(expect);
            }
        }
    }
    void corpusFile() {
        QFETCH(QString, path);
        QFETCH(int, expect);
        if (path.isEmpty())
            QSKIP("the real-file corpus (../shared/corpus) is not there");
        QTemporaryDir dir;
        const QString output = dir.filePath("out.jpg");
        const tool::Result result = tool::Run({"-q", "95", "-out", "jpeg", "-o", output, path});

        // Broken files whose real fault the refusal must name.
        static const QHash<QString, QByteArray> reasons{
            {"4p_fuzzed-fax_garbage-ifd-fields.tif", "Bad code word"},
            {"samples-per-pixel-65535_bad-strip-counts.tif", "65535 samples per pixel"},
        };
        if (const QByteArray reason = reasons.value(QFileInfo(path).fileName()); !reason.isEmpty()) {
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.stdErr.contains(reason), result.stdErr.constData());
        }
        if (result.exitCode != 0 || Expect(expect) == Expect::Refused) {
            QVERIFY2(Expect(expect) != Expect::Converts, result.stdErr.constData());
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.stdErr.count('\n'), 1);
            QVERIFY(result.stdErr.contains(QFile::encodeName(QFileInfo(path).fileName())));
            QCOMPARE(tool::Others(dir.path(), {}), QStringList());
            if (path.contains("/mislabelled/"))
                QVERIFY(result.stdErr.contains("JPEG"));
            return;
        }
        const tool::JpegInfo info = tool::ReadJpeg(output);
        QVERIFY(info.valid);
        QCOMPARE(tool::Others(dir.path(), {"out.jpg"}), QStringList());
        if (Expect(expect) != Expect::Converts)
            return;

        QImage reference;
        if (path.contains("/png/") && QtMisreads(path))
            reference = tool::MagickReference(path, true);
        else if (path.contains("/png/"))
            reference = tool::QtOnWhite(path);
        else if (path.contains("/nef/"))
            reference = LibRawReference(path);
        else if (tool::HaveImageMagick() && !MagickMisreads(path))
            reference = tool::MagickReference(path);
        if (reference.isNull())
            return;  // no reference decoder reads it; the valid JPEG above is all we check
        const QImage result2 = QImage(output);
        QCOMPARE(result2.size(), reference.size());
        const double psnr = testsupport::Psnr(reference, result2);
        QVERIFY2(psnr > kMinPsnr, qPrintable(QString::number(psnr)));
    }
};

QTEST_GUILESS_MAIN(RealFiles)
#include "test_real_files.moc"
