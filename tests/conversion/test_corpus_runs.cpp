// Whole runs of "Start Converting" over the real-file corpus: once with one output folder for all
// results and once with each result beside its source (on a copy of the corpus). Each file is
// then checked for the JPEG(s) it should give, their sizes and roughly their content, and the
// runs as a whole for their messages, the temporary folder and untouched sources. A file or page
// that gives no JPEG is always reported in an error box, never passed over in silence.

#include "platform/path_text.h"
#include "picture/picture_loader.h"
#include "platform/progress_bar.h"
#include "shell/form1.h"
#include "support/run_bench.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <map>

namespace {

// JPEG at quality 85 against an independent decode of the source: low enough for chroma
// subsampling of tiny, sharp test patterns, far above what a wrong or shifted picture gives.
constexpr double kMinPsnr = 20.0;
// Pages above this many pixels are checked for their size only, to keep the run short.
constexpr qint64 kMaxComparedPixels = 4'000'000;

const QString kErrorTitle = QStringLiteral("Application Error");
const QString kUnreadableBox = QStringLiteral(
    "Invalid picture\r\nin Jorvane2021/08/31.Form1.PushButton2_Click at line 370\r\rPlease email screenshot "
    "of this message to support@pictavor.org");

const QStringList kFormats{"png", "nef", "tiff", "bmp", "gif", "ico", "wmf"};

enum class Expect {
    Converts,    // gives its JPEG(s), no message
    MayConvert,  // malformed: JPEGs that decode, and a box for whatever gives none
    Refused,     // the converter tool refuses it: nothing, one box with the converter's reason
    Raises,      // the picture loader cannot read it: one error box, nothing written
};

bool IsPictureRoute(const QString& path) {
    return QRegularExpression(QStringLiteral("\\.(bmp|gif|ico|wmf)$"), QRegularExpression::CaseInsensitiveOption)
        .match(path)
        .hasMatch();
}

// What a corpus file (path relative to the corpus) should give.
Expect ExpectationFor(const QString& relative) {
    static const QStringList unreadable{"bmp/bmpsuite/bad/badbitcount.bmp", "bmp/bmpsuite/bad/badwidth.bmp",
                                        "bmp/bmpsuite/bad/reallybig.bmp", "bmp/bmpsuite/bad/badplanes.bmp",
                                        "gif/broken/zero-width.gif", "gif/broken/decompression-bomb_truncated.gif",
                                        "ico/broken/os2-icon-array_with-ico-extension.ico",
                                        "wmf/broken/non-placeable_bizarre-record-size_poi61338.wmf"};
    const QString name = QFileInfo(relative).fileName();
    if (unreadable.contains(relative))
        return Expect::Raises;
    const bool pngSuiteError = relative.startsWith(QLatin1String("png/pngsuite/")) && name.startsWith(u'x');
    if (relative.contains(QLatin1String("/mislabelled/")) || pngSuiteError)
        return Expect::Refused;
    if (relative.contains(QLatin1String("/broken/")) || relative.contains(QLatin1String("/bad/")) ||
        relative.contains(QLatin1String("/questionable/")) || relative.startsWith(QLatin1String("wmf/edge/")))
        return Expect::MayConvert;
    return Expect::Converts;
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Qt's own decode of a PNG, BMP or GIF (its first frame), on white; null where Qt misreads it.
QImage QtReference(const QString& path) {
    // Qt ignores the transparent colour of 16-bit RGB PNGs.
    if (QRegularExpression(QStringLiteral("/tb.n2c16")).match(path).hasMatch())
        return {};
    return testsupport::OnWhite(QImageReader(path).read());
}

// Page sizes of a TIFF as libtiff's tiffinfo lists its directories (sub-images not counted).
QList<QSize> TiffPageSizes(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("tiffinfo"), {path});
    info.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    QList<QSize> sizes;
    static const QRegularExpression size(QStringLiteral("Image Width: (\\d+) Image Length: (\\d+)"));
    const QStringList directories = text.split(QStringLiteral("=== TIFF directory"));
    for (qsizetype i = 1; i < directories.size(); ++i) {
        const QString own = directories[i].section(QStringLiteral("--- SubIFD"), 0, 0);
        const QRegularExpressionMatch match = size.match(own);
        sizes << (match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize());
    }
    return sizes;
}

// ImageMagick's decode of one page or image of a file, on white; null without ImageMagick.
QImage MagickImage(const QString& path, int page) {
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        return {};
    QProcess magick;
    magick.start(QStringLiteral("convert"),
                 {QStringLiteral("%1[%2]").arg(path).arg(page), "-background", "white", "-alpha", "remove", "-alpha",
                  "off", "-colorspace", "sRGB", "-depth", "8", "ppm:-"});
    if (!magick.waitForFinished(120000) || magick.exitStatus() != QProcess::NormalExit || magick.exitCode() != 0)
        return {};
    return QImage::fromData(magick.readAllStandardOutput(), "PPM");
}

// The results a source may give: base.jpg, or base_NN.jpg for the pages of a multi-page TIFF.
QRegularExpression ResultNames(const QString& sourcePath) {
    const QString base = files::StripExtension(files::GetFileNamePart(sourcePath));
    return QRegularExpression(QStringLiteral("^%1(_\\d{2,})?\\.jpg$").arg(QRegularExpression::escape(base)));
}

QString PageName(const QString& base, int page, int pageCount) {
    if (pageCount == 1)
        return base + QStringLiteral(".jpg");
    const int digits = std::max(2, int(QString::number(pageCount).size()));
    return base + QStringLiteral("_%1.jpg").arg(page, digits, 10, QLatin1Char('0'));
}

// Peak signal-to-noise ratio of b against a over their luma (BT.601), where JPEG keeps full
// resolution; chroma is subsampled at this quality, which tiny, sharp colour patterns do not survive.
double LumaPsnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 0;
    const auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double d = luma(p[col]) - luma(q[col]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// What one run left behind.
struct RunRecord {
    QString sourceRoot;  // the corpus itself, or a copy of it
    QString outputRoot;  // where results are looked for
    QStringList boxes;
    std::map<QString, QStringList> errorBoxesFor;  // their texts, by file name
    QStringList tempFiles;
    QStringList sources;
    bool converting = true;
};

}  // namespace

class TestCorpusRuns : public QObject {
    Q_OBJECT

    QString m_corpus;
    QTemporaryDir m_results;
    std::map<QString, QByteArray> m_corpusDigests;  // by relative path
    RunRecord m_runs[2];

    RunRecord& Run(bool beside) { return m_runs[beside ? 1 : 0]; }

    void ConvertEverything(bool beside) {
        RunRecord& record = Run(beside);
        record.sourceRoot = m_corpus;
        record.outputRoot = m_results.filePath(QStringLiteral("out"));
        QDir().mkpath(record.outputRoot);
        if (beside) {
            // Results land beside their sources, so the sources are copies.
            record.sourceRoot = m_results.filePath(QStringLiteral("in"));
            record.outputRoot = record.sourceRoot;
            for (const auto& [relative, digest] : m_corpusDigests) {
                const QString copy = record.sourceRoot + u'/' + relative;
                QDir().mkpath(QFileInfo(copy).path());
                QVERIFY(QFile::copy(m_corpus + u'/' + relative, copy));
            }
        }

        testsupport::RunBench bench;
        for (const auto& [relative, digest] : m_corpusDigests) {
            record.sources << record.sourceRoot + u'/' + relative;
            bench.add(record.sources.last());
        }
        bench.form.Slider1->setValue(85);
        (beside ? bench.form.Option2 : bench.form.Option1)->setChecked(true);
        bench.form.Text1->setText(beside ? QString() : record.outputRoot);
        bench.form.Dialogs.messageBox = [&, host = bench.form.Dialogs](const dialogs::MessageBoxRequest& box) {
            if (box.title == kErrorTitle) {
                const QString processing = progress::Text(bench.form.ProgressBar1);
                record.errorBoxesFor[processing.mid(processing.indexOf(u':') + 2)] << box.text;
            }
            return host.messageBox(box);
        };

        bench.form.PushButton2_Click();

        record.boxes = bench.boxTexts();
        record.converting = bench.form.IsConverting;
        record.tempFiles = QDir(bench.temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        m_corpus = testsupport::CorpusDir();
        if (m_corpus.isEmpty())
            QSKIP("the real-file corpus (../shared/corpus) is not there");
        for (const QString& format : kFormats) {
            QDirIterator it(m_corpus + u'/' + format, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                m_corpusDigests[path.mid(m_corpus.size() + 1)] = Digest(path);
            }
        }
        ConvertEverything(false);
        ConvertEverything(true);
    }

    void eachFile_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("relative");
        for (const bool beside : {false, true}) {
            for (const auto& [relative, digest] : m_corpusDigests)
                QTest::addRow("%s %s", beside ? "beside" : "folder", qPrintable(relative)) << beside << relative;
        }
    }
    void eachFile() {
        QFETCH(bool, beside);
        QFETCH(QString, relative);
        const RunRecord& run = Run(beside);
        const QString source = run.sourceRoot + u'/' + relative;
        const QString name = QFileInfo(source).fileName();
        const QString folder = beside ? QFileInfo(source).path() : run.outputRoot;
        const Expect expect = ExpectationFor(relative);
        const bool pictureRoute = IsPictureRoute(source);

        const QStringList results = QDir(folder).entryList(QDir::Files, QDir::Name).filter(ResultNames(source));
        const QStringList boxTexts = run.errorBoxesFor.count(name) ? run.errorBoxesFor.at(name) : QStringList();
        const qsizetype boxes = boxTexts.size();
        QCOMPARE(Digest(source), m_corpusDigests.at(relative));
        // A tool route's box names the file (or its page) and the converter's reason.
        if (!pictureRoute) {
            const QRegularExpression said(QStringLiteral("^Cannot convert (page \\d+ of )?%1: ")
                                              .arg(QRegularExpression::escape(name)));
            for (const QString& box : boxTexts)
                QVERIFY2(said.match(box).hasMatch(), qPrintable(box));
        }

        switch (expect) {
        case Expect::Refused:
        case Expect::Raises:
            QCOMPARE(results, QStringList());
            QCOMPARE(boxes, 1);
            return;
        case Expect::MayConvert:
            // Whatever gives no JPEG is said: a picture the loader cannot read, a file or page the
            // converter refuses.
            if (pictureRoute)
                QCOMPARE(boxes, results.isEmpty() ? 1 : 0);
            else
                QVERIFY2(!results.isEmpty() || boxes > 0, "nothing converted and nothing said");
            for (const QString& result : results)
                QVERIFY2(!QImageReader(folder + u'/' + result).read().isNull(), qPrintable(result));
            return;
        case Expect::Converts:
            QCOMPARE(boxes, 0);
            break;
        }

        const QString base = files::StripExtension(name);
        if (source.endsWith(QLatin1String(".tif"))) {
            const QList<QSize> pages = TiffPageSizes(source);
            QVERIFY(!pages.isEmpty());
            QStringList expected;
            for (int page = 1; page <= pages.size(); ++page)
                expected << PageName(base, page, int(pages.size()));
            QCOMPARE(results, expected);
            for (int page = 0; page < pages.size(); ++page) {
                // ImageMagick shows old-style JPEG with a colour cast, and 2-bit gray with alpha
                // in two planes in false colours.
                const bool magickMisreads = name.contains(QLatin1String("old-style-jpeg")) ||
                                            (name.startsWith(QLatin1String("2p_lzw_rgba")) && page == 1);
                const QImage jpeg = QImageReader(folder + u'/' + PageName(base, page + 1, int(pages.size()))).read();
                QCOMPARE(jpeg.size(), pages[page]);
                if (magickMisreads || qint64(pages[page].width()) * pages[page].height() > kMaxComparedPixels)
                    continue;
                const QImage reference = MagickImage(source, page);
                if (reference.isNull())
                    continue;
                const double psnr = LumaPsnr(reference, jpeg);
                QVERIFY2(psnr > kMinPsnr, qPrintable(QStringLiteral("page %1: %2 dB").arg(page + 1).arg(psnr)));
            }
            return;
        }

        QCOMPARE(results, QStringList{base + QStringLiteral(".jpg")});
        const QImage jpeg = QImageReader(folder + u'/' + results.first()).read();
        QVERIFY(!jpeg.isNull());
        if (source.endsWith(QLatin1String(".nef"))) {
            QCOMPARE(jpeg.size(), QSize(2012, 1324));  // the camera's full frame, as dcraw develops it
            return;
        }
        if (pictureRoute)
            QCOMPARE(jpeg.size(), picture::LoadPicture(source).size());
        if (source.endsWith(QLatin1String(".wmf")))
            return;  // no other reader of metafiles here: the size above is what is checked
        if (source.endsWith(QLatin1String(".ico"))) {
            // Which of several images of the largest size is taken is the loader's choice, so the
            // result must match one of them. Qt's icon reader ignores the mask of 24-bit images.
            double best = -1;
            const int count = QImageReader(source).imageCount();
            for (int image = 0; image < count; ++image) {
                const QImage reference = MagickImage(source, image);
                if (reference.size() == jpeg.size())
                    best = std::max(best, LumaPsnr(reference, jpeg));
            }
            if (best >= 0)
                QVERIFY2(best > kMinPsnr, qPrintable(QStringLiteral("%1 dB").arg(best)));
            return;
        }
        const QImage reference = QtReference(source);
        if (reference.isNull())
            return;
        QCOMPARE(jpeg.size(), reference.size());
        const double psnr = LumaPsnr(reference, jpeg);
        QVERIFY2(psnr > kMinPsnr, qPrintable(QStringLiteral("%1 dB").arg(psnr)));
    }

    void wholeRun_data() {
        QTest::addColumn<bool>("beside");
        QTest::newRow("one output folder") << false;
        QTest::newRow("beside the sources") << true;
    }
    void wholeRun() {
        QFETCH(bool, beside);
        const RunRecord& run = Run(beside);

        // One box per unreadable picture and per file or page the converter refuses, at the step
        // that ran it, then the end of the run.
        QVERIFY(!run.boxes.isEmpty());
        QCOMPARE(run.boxes.last(), QStringLiteral("Done."));
        static const QRegularExpression converterBox(QStringLiteral(
            "^Cannot convert .*\\r\\nin Jorvane2021/08/31\\.Form1\\.PushButton2_Click at line (170|356|244|290)\\r\\r"));
        for (qsizetype i = 0; i + 1 < run.boxes.size(); ++i) {
            if (run.boxes[i] != kUnreadableBox)
                QVERIFY2(converterBox.match(run.boxes[i]).hasMatch(), qPrintable(run.boxes[i]));
        }
        QVERIFY(!run.converting);

        // Nothing of the run stays in the temporary folder.
        QCOMPARE(run.tempFiles, QStringList());

        // Every file in the output folders is a source or the result of one.
        QStringList unexplained;
        QDirIterator it(run.outputRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (run.sources.contains(path))
                continue;
            const bool explained = std::any_of(run.sources.cbegin(), run.sources.cend(), [&](const QString& source) {
                return (!beside || QFileInfo(source).path() == QFileInfo(path).path()) &&
                       ResultNames(source).match(it.fileName()).hasMatch();
            });
            if (!explained)
                unexplained << path.mid(run.outputRoot.size() + 1);
        }
        QCOMPARE(unexplained, QStringList());
    }
};

QTEST_MAIN(TestCorpusRuns)
#include "test_corpus_runs.moc"
