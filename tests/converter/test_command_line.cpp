// The converter's command line: where the result goes, quality and chroma rules, gray output,
// and what a wrong command line gets.

#include "support/picture_support.h"
#include "tool.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// libjpeg's first luminance quantisation value (16 in the standard table) at a quality.
int ExpectedFirstQuant(int quality) {
    // Mirrors libjpeg's quality scaling: below 50 the scale is 5000 / quality, otherwise 200 - 2 *
    // quality, as a percentage of the base value 16, rounded. Quality 85 gives scale 30 and (480 +
    // 50) / 100 = 5. Quality 50 gives 16. Quality 1 gives scale 5000 and 800.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    // The clamp is what makes the ends of the range come out right. At quality 1 the raw 800 is
    // capped at 255, and at quality 100 the raw (0 + 50) / 100 = 0 is raised to 1.
    return qBound(1, (16 * scale + 50) / 100, 255);
}

}  // namespace

// Each test starts the converter as a separate process, through tool::Run or a bare QProcess. It
// then judges the run only by the exit code, the output streams and the files left on disk.
class CommandLine : public QObject {
    Q_OBJECT

private slots:
    // Each row gives an input name and the JPEG name expected beside it when no -o is given. Only
    // a final extension in the file name is replaced by .jpg. A name without one gets .jpg
    // appended, and a dot in the folder name is left alone.
    void resultBesideInput_data() {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("png") << "temp.png" << "temp.jpg";
        QTest::newRow("tif") << "veskadornaab.tif" << "veskadornaab.jpg";
        QTest::newRow("last extension only") << "scan.old.png" << "scan.old.jpg";
        QTest::newRow("no extension") << "picture" << "picture.jpg";
        QTest::newRow("dot in folder only") << "sub.dir/picture" << "sub.dir/picture.jpg";
        // The fixture below is always PNG content. This row's .tif name therefore shows that the
        // file is read by its content, while the result name still only swaps the extension.
        QTest::newRow("content decides, not the name") << "photo.tif" << "photo.jpg";
        QTest::newRow("blank in name") << "my picture.png" << "my picture.jpg";
    }
    void resultBesideInput() {
        QFETCH(QString, inputName);
        QFETCH(QString, expectedName);
        QTemporaryDir dir;
        // Creates the sub.dir folder that one row needs. For the other rows this is the temporary
        // folder itself, which already exists.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(inputName)).path());
        // Always a PNG, whatever the name says.
        QVERIFY(testsupport::MakeTestPicture(40, 30).save(dir.filePath(inputName), "PNG"));

        // Without -o, the result must land in the input's folder.
        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", dir.filePath(inputName)});
        QCOMPARE(result.exitCode, 0);
        // A successful conversion writes nothing to stderr.
        QVERIFY2(result.stdErr.isEmpty(), result.stdErr.constData());
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath(expectedName));
        QVERIFY(info.valid);
        QCOMPARE(info.width, 40);
        QCOMPARE(info.height, 30);
        const QString folder = QFileInfo(dir.filePath(expectedName)).path();
        // Given the input and result names, tool::Others must report nothing for that folder, so
        // the run leaves no other file behind.
        QCOMPARE(tool::Others(folder, {QFileInfo(inputName).fileName(), QFileInfo(expectedName).fileName()}),
                 QStringList());
    }

    // With a relative input name, the input and the result beside it are resolved against the
    // process's working directory.
    void explicitOutputAndRelativeInput() {
        QTemporaryDir dir;
        QVERIFY(testsupport::MakeTestPicture(16, 16).save(dir.filePath("in.png")));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(tool::Path(), {"-q", "70", "-out", "jpeg", "in.png"});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(tool::ReadJpeg(dir.filePath("in.jpg")).valid);

        // Here -o is given without -out jpeg, and the run still succeeds with a valid JPEG at the
        // named path.
        QCOMPARE(tool::Run({"-q", "70", "-o", dir.filePath("elsewhere.jpg"), dir.filePath("in.png")}).exitCode, 0);
        QVERIFY(tool::ReadJpeg(dir.filePath("elsewhere.jpg")).valid);
    }

    // Below quality 90, luma sampling 0x22 (2x2, so chroma is halved both ways) is expected; from
    // 90 up, 0x11 (no subsampling). The 89 and 90 rows pin the boundary.
    void qualityAndChroma_data() {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("lumaSampling");
        QTest::newRow("1") << 1 << 0x22;
        QTest::newRow("50") << 50 << 0x22;
        QTest::newRow("85") << 85 << 0x22;
        QTest::newRow("89") << 89 << 0x22;
        QTest::newRow("90") << 90 << 0x11;
        QTest::newRow("100") << 100 << 0x11;
    }
    void qualityAndChroma() {
        QFETCH(int, quality);
        QFETCH(int, lumaSampling);
        QTemporaryDir dir;
        QVERIFY(testsupport::MakeTestPicture(64, 48).save(dir.filePath("q.png")));
        QCOMPARE(tool::Run({"-q", QString::number(quality), "-out", "jpeg", dir.filePath("q.png")}).exitCode, 0);
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath("q.jpg"));
        QVERIFY(info.valid);
        QCOMPARE(info.components, 3);
        QCOMPARE(info.lumaSampling, lumaSampling);
        // Checks that -q reaches libjpeg unchanged, through the first luminance quantisation
        // value.
        QCOMPARE(info.firstLumaQuant, ExpectedFirstQuant(quality));
    }

    // A gray source of 8 or 16 bits must give a one-component JPEG. RGB gives three.
    void graySourceGivesGrayJpeg_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("components");
        QTest::newRow("gray 8") << int(QImage::Format_Grayscale8) << 1;
        QTest::newRow("gray 16") << int(QImage::Format_Grayscale16) << 1;
        QTest::newRow("rgb") << int(QImage::Format_RGB32) << 3;
    }
    void graySourceGivesGrayJpeg() {
        QFETCH(int, format);
        QFETCH(int, components);
        QTemporaryDir dir;
        const QImage source = testsupport::MakeTestPicture(50, 40).convertToFormat(QImage::Format(format));
        QVERIFY(source.save(dir.filePath("g.png")));
        QCOMPARE(tool::Run({"-q", "95", "-out", "jpeg", dir.filePath("g.png")}).exitCode, 0);
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath("g.jpg"));
        QCOMPARE(info.components, components);
        // Quality 95 must keep the result above 35 dB PSNR of the source, whatever its format.
        QVERIFY(testsupport::Psnr(source, QImage(dir.filePath("g.jpg"))) > 35);
    }

    // Each row is a malformed command line. IN is replaced by a real picture, so only the
    // arguments are at fault. The page rows show that pages count from 1 and need a number after
    // -page.
    void badCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("quality 0") << QStringList{"-q", "0", "-out", "jpeg", "IN"};
        QTest::newRow("quality 101") << QStringList{"-q", "101", "-out", "jpeg", "IN"};
        QTest::newRow("quality word") << QStringList{"-q", "high", "-out", "jpeg", "IN"};
        QTest::newRow("quality missing") << QStringList{"-out", "jpeg", "IN", "-q"};
        QTest::newRow("other format") << QStringList{"-q", "80", "-out", "png", "IN"};
        QTest::newRow("unknown option") << QStringList{"-q", "80", "-x", "IN"};
        QTest::newRow("two inputs") << QStringList{"-q", "80", "IN", "IN"};
        QTest::newRow("page 0") << QStringList{"-page", "0", "IN"};
        QTest::newRow("page word") << QStringList{"-page", "two", "IN"};
        QTest::newRow("page missing") << QStringList{"IN", "-page"};
    }
    void badCommandLines() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QVERIFY(testsupport::MakeTestPicture(8, 8).save(dir.filePath("in.png")));
        args.replaceInStrings(QStringLiteral("IN"), dir.filePath("in.png"));
        const tool::Result result = tool::Run(args);
        // Exit code 2 marks a command-line error, apart from the 1 that a failed conversion gives
        // in the other tests.
        QCOMPARE(result.exitCode, 2);
        // Exactly one line of stderr is expected, and nothing may be written beside the input.
        QCOMPARE(result.stdErr.count('\n'), 1);
        QCOMPARE(tool::Others(dir.path(), {"in.png"}), QStringList());
    }

    // Any page of a multi-page TIFF by its number, and the number of pages; other files have one.
    void pagesByNumber() {
        if (!tool::HaveImageMagick())
            QSKIP("ImageMagick's convert is not installed");
        QTemporaryDir dir;
        const QString tiff = dir.filePath("book.tif");
        // Three frames of widths 40, 50 and 60, coloured red, lime and blue. Page n therefore
        // measures 30 + 10n by 30 and has a known centre colour.
        QVERIFY(tool::Magick({"-size", "40x30", "xc:red", "-size", "50x30", "xc:lime", "-size", "60x30", "xc:blue",
                              "-compress", "LZW", tiff}));
        const tool::Result count = tool::Run({"-page-count", tiff});
        QCOMPARE(count.exitCode, 0);
        QCOMPARE(count.stdErr, QByteArray());
        QCOMPARE(tool::Others(dir.path(), {"book.tif"}), QStringList());  // counting writes nothing

        QProcess counting;
        counting.start(tool::Path(), {"-page-count", tiff});
        QVERIFY(counting.waitForFinished());
        // The count goes to stdout as a bare number and a newline.
        QCOMPARE(counting.readAllStandardOutput(), QByteArray("3\n"));

        const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int page = 1; page <= 3; ++page) {
            const QString out = dir.filePath(QStringLiteral("page%1.jpg").arg(page));
            QCOMPARE(tool::Run({"-q", "95", "-page", QString::number(page), "-o", out, tiff}).exitCode, 0);
            const QImage image(out);
            QCOMPARE(image.size(), QSize(30 + 10 * page, 30));
            // The centre pixel must be within 30 of the page's colour on each channel, which
            // allows for JPEG loss.
            const QRgb centre = image.pixel(image.width() / 2, 15);
            QVERIFY2(qAbs(qRed(centre) - qRed(colours[page - 1])) < 30 && qAbs(qGreen(centre) - qGreen(colours[page - 1])) < 30 &&
                         qAbs(qBlue(centre) - qBlue(colours[page - 1])) < 30,
                     qPrintable(QString::number(page)));
        }

        // A page past the last one fails with exit code 1 and a message naming the count, and
        // writes no file.
        const tool::Result beyond = tool::Run({"-page", "4", "-o", dir.filePath("page4.jpg"), tiff});
        QCOMPARE(beyond.exitCode, 1);
        QVERIFY2(beyond.stdErr.contains("it has only 3 pages"), beyond.stdErr.constData());
        QVERIFY(!QFile::exists(dir.filePath("page4.jpg")));

        QVERIFY(testsupport::MakeTestPicture(8, 8).save(dir.filePath("one.png")));
        QProcess png;
        png.start(tool::Path(), {"-page-count", dir.filePath("one.png")});
        QVERIFY(png.waitForFinished());
        QCOMPARE(png.readAllStandardOutput(), QByteArray("1\n"));
        // A PNG counts as one page, so asking for page 2 fails.
        QCOMPARE(tool::Run({"-page", "2", dir.filePath("one.png")}).exitCode, 1);
        // A missing file fails to count with exit code 1, and the message names the file.
        const tool::Result unreadable = tool::Run({"-page-count", dir.filePath("absent.tif")});
        QCOMPARE(unreadable.exitCode, 1);
        QVERIFY(unreadable.stdErr.contains("absent.tif"));
    }

    void helpAndVersion() {
        QProcess help;
        help.start(tool::Path(), {"--help"});
        QVERIFY(help.waitForFinished());
        QCOMPARE(help.exitCode(), 0);
        const QByteArray text = help.readAllStandardOutput();
        QVERIFY(text.contains("-page N") && text.contains("-page-count"));
        const tool::Result version = tool::Run({"--version"});
        QCOMPARE(version.exitCode, 0);
    }

    // Runs a copy of the binary under another name from the root folder. The conversion must not
    // depend on the binary's name, its place or the working directory.
    void runsUnderAnyNameAndPlace() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(tool::Path(), dir.filePath("nconvert.exe")));
        QVERIFY(testsupport::MakeTestPicture(20, 20).save(dir.filePath("temp.png")));
        QProcess process;
        process.setWorkingDirectory(QDir::rootPath());
        process.start(dir.filePath("nconvert.exe"), {"-q", "85", "-out", "jpeg", dir.filePath("temp.png")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(tool::ReadJpeg(dir.filePath("temp.jpg")).valid);
    }
};

QTEST_GUILESS_MAIN(CommandLine)
#include "test_command_line.moc"
