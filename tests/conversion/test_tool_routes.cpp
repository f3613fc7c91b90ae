// The converter route (PNG, NEF) and the TIFF page route, run through "Start Converting" with the
// real tools built into the program, and with stand-in tools where a test needs a tool to fail.

#include "conversion/tiff_route.h"
#include "conversion/tool_resources.h"
#include "platform/path_text.h"
#include "platform/process_runner.h"
#include "shell/form1.h"
#include "support/run_bench.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <csignal>

namespace {

const QString kDone = QStringLiteral("Done.");

QColor ColourOf(const QString& name) {
    static const QHash<QString, QColor> colours{{"red", Qt::red},   {"green", Qt::green},
                                                {"blue", Qt::blue}, {"yellow", Qt::yellow},
                                                {"white", Qt::white}};
    return colours.value(name);
}

QImage Picture(const QColor& colour, int width = 48, int height = 32) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colour a JPEG shows in its middle, named like the fixtures' colours; "" when unreadable.
QString CentreColour(const QString& jpegPath) {
    const QImage image = QImageReader(jpegPath).read();
    if (image.isNull())
        return {};
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    for (const QString& name : QStringList{"red", "green", "blue", "yellow", "white"}) {
        const QColor want = ColourOf(name);
        if (qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
            qAbs(c.blue() - want.blue()) < 40)
            return name;
    }
    return QStringLiteral("other");
}

// Writes a small shell script with its run bit.
void WriteScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

struct Bench : testsupport::RunBench {
    Bench() { form.Text1->setText(work.path() + QStringLiteral("/out")); }

    QString inTemp(const QString& name) const { return tempPath() + u'/' + name; }
    QString tempPath() const { return temp.path(); }

    QString png(const QString& path, const QString& colour) const {
        if (!Picture(ColourOf(colour)).save(path, "PNG"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A TIFF with one page per colour, made and joined with the libtiff tools.
    QString tiff(const QString& path, const QStringList& colours) const {
        QStringList arguments;
        for (int i = 0; i < colours.size(); ++i) {
            const QString ppm = work.path() + QStringLiteral("/page%1.ppm").arg(i);
            const QString page = work.path() + QStringLiteral("/page%1.tif").arg(i);
            if (!Picture(ColourOf(colours[i]), 48 + i * 8, 32).save(ppm, "PPM") ||
                QProcess::execute(QStringLiteral("ppm2tiff"), {ppm, page}) != 0)
                qFatal("cannot write a page");
            QFile::remove(ppm);
            arguments << page;
        }
        arguments << path;
        if (QProcess::execute(QStringLiteral("tiffcp"), arguments) != 0)
            qFatal("tiffcp failed");
        for (int i = 0; i < colours.size(); ++i)
            QFile::remove(arguments[i]);
        return path;
    }
    QStringList tempEntries() const {
        return QDir(tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                  QDir::Name);
    }
    QStringList outputs(const QString& folder) const {
        return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    void beside() {
        form.Option2->setChecked(true);
        QVERIFY(!form.Option1->isChecked());
    }
};

}  // namespace

class TestToolRoutes : public QObject {
    Q_OBJECT

private slots:
    void namesAndQuoting() {
        using routes::PageOutputPath;
        QCOMPARE(PageOutputPath("/o/book", 1, 1), QStringLiteral("/o/book.jpg"));
        QCOMPARE(PageOutputPath("/o/book", 3, 3), QStringLiteral("/o/book_03.jpg"));
        QCOMPARE(PageOutputPath("/o/book", 7, 120), QStringLiteral("/o/book_007.jpg"));
        QCOMPARE(routes::WorkingCopyName("/in/a\nb\"c.tif"), QStringLiteral("a_b_c.tif"));
        for (const QString& argument : {QStringLiteral("/tmp/plain path.tif"), QStringLiteral("a\"b"),
                                        QStringLiteral("ends\\"), QStringLiteral("x\\\"y"), QString()}) {
            QCOMPARE(process::SplitCommandLine(process::QuoteArgument(argument) + " next"),
                     (QStringList{argument, "next"}));
        }
        QCOMPARE(process::QuoteArgument("/t/temp.png"), QStringLiteral("\"/t/temp.png\""));
    }

    // A tool is written with its run bit when its name is free, and a file already there is
    // used as it is. The splitter's libraries have no file of their own here.
    void toolsAreWrittenOnlyWhenAbsent() {
        testsupport::IsolatedTemp temp;
        const QString converter = temp.path() + "/nconvert.exe";
        tools::EnsureTool(tools::kConverterResource, "/nconvert.exe");
        QCOMPARE(Bytes(converter), tools::ToolResource(tools::kConverterResource));
        QVERIFY(QFileInfo(converter).isExecutable());
        QVERIFY(Bytes(converter).startsWith("\x7f" "ELF"));
        QVERIFY(tools::ToolResource(tools::kSplitterResource).startsWith("\x7f" "ELF"));

        QFile::remove(converter);
        QFile other(converter);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another version");
        other.close();
        tools::EnsureTool(tools::kConverterResource, "/nconvert.exe");
        QCOMPARE(Bytes(converter), QByteArray("another version"));

        for (int id : {103, 104, 105})
            tools::EnsureTool(id, QStringLiteral("/lib%1.dll").arg(id));
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{"nconvert.exe"});
    }

    // Every tool route, to one output folder and beside the sources; the batch files stay with
    // their exact lines and nothing else is left in the temporary folder.
    void convertsEveryToolRoute_data() {
        QTest::addColumn<bool>("beside");
        QTest::newRow("output folder") << false;
        QTest::newRow("beside the sources") << true;
    }
    void convertsEveryToolRoute() {
        QFETCH(bool, beside);
        Bench bench;
        if (beside)
            bench.beside();
        bench.form.Slider1->setValue(70);
        bench.add(bench.png(bench.in("a.png"), "red"));
        bench.add(bench.png(bench.in("raw.NEF"), "green"));  // the converter reads by content
        bench.add(bench.tiff(bench.in("book.tif"), {"red", "green", "blue"}));
        bench.add(bench.tiff(bench.in("single.TIFF"), {"yellow"}));
        const QString outFolder = beside ? bench.work.path() + "/in" : bench.work.path() + "/out";
        bench.writeFile(outFolder + "/a.jpg", "an older result\n");  // replaced

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        const QStringList expected{"a.jpg", "book_01.jpg", "book_02.jpg", "book_03.jpg", "raw.jpg", "single.jpg"};
        QCOMPARE(bench.outputs(outFolder), expected);
        const QStringList colours{"red", "red", "green", "blue", "green", "yellow"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(CentreColour(outFolder + u'/' + expected[i]), colours[i]);
        QCOMPARE(QImageReader(outFolder + "/book_03.jpg").size(), QSize(64, 32));  // pages keep their own size

        QCOMPARE(bench.tempEntries(), (QStringList{"nconvert.bat", "tiffsplit.bat"}));
        const QString t = bench.tempPath();
        QCOMPARE(Bytes(bench.inTemp("tiffsplit.bat")),
                 QString("\"%1/tiffsplit.exe\" \"%1/single.TIFF\" veskadorn\r\nDEL \"%1/tiff_to_jpg_veskadorn.tmp\"\r\n")
                     .arg(t).toUtf8());
        QCOMPARE(Bytes(bench.inTemp("nconvert.bat")),
                 QString("\"%1/nconvert.exe\" -q 70 -out jpeg \"%1/veskadornaaa.tif\"\r\nDEL \"%1/tiff_to_jpg_veskadorn.tmp\"\r\n")
                     .arg(t).toUtf8());
    }

    // Tool failures give no output and no message; the other items are still converted and no
    // temporary file is left behind.
    void brokenFilesAreSilent() {
        Bench bench;
        bench.add(bench.writeFile(bench.in("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')));
        bench.add(bench.writeFile(bench.in("text.nef"), "not a raw file\n"));
        bench.add(bench.writeFile(bench.in("broken.tif"), QByteArray("II*\0", 4) + QByteArray(64, '\xff')));
        bench.add(bench.writeFile(bench.in("empty.tiff"), QByteArray()));
        bench.add(bench.png(bench.in("good.png"), "blue"));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), QStringList{"good.jpg"});
        QCOMPARE(bench.tempEntries(), QStringList{"tiffsplit.bat"});
    }

    // The converter is written for each PNG and deleted after it; one that a TIFF left in place
    // is used as it is, whatever it is, and deleted after the PNG.
    void converterToolIsWrittenPerFileAndReused() {
        Bench bench;
        const QString first = bench.png(bench.in("one.png"), "red");
        bench.add(bench.tiff(bench.in("book.tif"), {"blue"}));
        bench.add(first);
        bench.add(bench.png(bench.in("two.png"), "green"));
        const QString marker = bench.work.path() + "/stand-in.jpg";
        QVERIFY(Picture(Qt::white).save(marker, "JPEG"));

        // At the start of each item: is a converter waiting in the temporary folder?
        QList<bool> toolPresent;
        connect(bench.form.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 0)
                return;
            const QString tool = bench.inTemp("nconvert.exe");
            toolPresent << QFile::exists(tool);
            // The TIFF left it: put a different converter in its place for the PNG after it.
            if (toolPresent.size() == 2 && QFile::exists(tool)) {
                QFile::remove(tool);
                WriteScript(tool, "cp '" + marker.toUtf8() + "' \"${5%.*}.jpg\"\n");
            }
        });

        bench.form.PushButton2_Click();

        QCOMPARE(toolPresent, (QList<bool>{false, true, false}));
        QCOMPARE(Bytes(bench.out("one.jpg")), Bytes(marker));  // the stand-in converted it
        QCOMPARE(CentreColour(bench.out("two.jpg")), QStringLiteral("green"));  // written again
        QCOMPARE(CentreColour(bench.out("book.jpg")), QStringLiteral("blue"));
        QVERIFY(!QFile::exists(bench.inTemp("nconvert.exe")));
    }

    // A first page the converter cannot read is taken from the whole working copy instead, found
    // by the converter's own name for its result ("scan.old.tif" gives "scan.old.jpg"). A later
    // page gives nothing: the whole copy would show the first page under its name.
    void unreadablePageFallsBackToTheWholeCopy_data() {
        QTest::addColumn<QString>("source");  // "in/..." or "temp/..."
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("outputs");  // in the output folder
        QTest::newRow("two pages") << "in/scan.old.tif" << false << QStringList{"green", "blue"}
                                   << QStringList{"scan.old_01.jpg"};
        // The whole copy's result is then the output itself, and stays.
        QTest::newRow("one page in the temporary folder, result beside it")
            << "temp/scan.tif" << true << QStringList{"green"} << QStringList{"scan.jpg"};
    }
    void unreadablePageFallsBackToTheWholeCopy() {
        QFETCH(QString, source);
        QFETCH(bool, beside);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, outputs);
        Bench bench;
        if (beside)
            bench.beside();
        const QString realTool = bench.work.path() + "/real-converter";
        QFile real(realTool);
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(tools::ToolResource(tools::kConverterResource));
        real.close();
        QVERIFY(real.setPermissions(real.permissions() | QFileDevice::ExeOwner));
        WriteScript(bench.inTemp("nconvert.exe"),
                    "case \"$5\" in */veskadorn*) exit 1;; esac\nexec '" + realTool.toUtf8() + "' \"$@\"\n");
        const QString path = source.startsWith("in/") ? bench.in(source.mid(3)) : bench.inTemp(source.mid(5));
        bench.add(bench.tiff(path, pages));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        const QString outFolder = beside ? files::GetFolderPart(path) : bench.work.path() + "/out/";
        QCOMPARE(bench.outputs(outFolder), outputs);
        // The page comes from the whole copy, whose first page is green.
        for (const QString& name : outputs)
            QCOMPARE(CentreColour(outFolder + name), QStringLiteral("green"));
        QStringList left = bench.tempEntries();
        left.removeAll(files::GetFileNamePart(path));
        for (const QString& name : outputs)
            left.removeAll(name);
        QCOMPARE(left, (QStringList{"nconvert.bat", "tiffsplit.bat"}));
    }

    // A splitter that cannot run leaves its marker behind; the wait ends with the batch file.
    void splitterThatCannotRunNeverHangsTheRun() {
        Bench bench;
        bench.writeFile(bench.inTemp("tiffsplit.exe"), "not a program\n");  // no run bit: kept as it is
        bench.add(bench.tiff(bench.in("book.tif"), {"red", "blue"}));
        bench.add(bench.png(bench.in("after.png"), "green"));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), QStringList{"after.jpg"});
        QVERIFY(!QFile::exists(bench.inTemp("tiffsplit.exe")));
    }

    // A converter or batch file that other users may change is never run: the item is reported
    // and gives no output.
    void toolsOthersMayChangeAreNotRun() {
        Bench bench;
        const QString marker = bench.work.path() + "/planted.txt";
        WriteScript(bench.inTemp("nconvert.exe"), "touch '" + marker.toUtf8() + "'\n");
        QFile(bench.inTemp("nconvert.exe")).setPermissions(QFileDevice::Permissions(0x7777));
        bench.add(bench.tiff(bench.in("book.tif"), {"blue"}));
        bench.add(bench.png(bench.in("a.png"), "red"));

        bench.form.PushButton2_Click();

        QVERIFY(!QFile::exists(marker));
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), QStringList{});
        QStringList lines;
        for (const QString& box : bench.boxTexts()) {
            if (box != kDone) {
                QVERIFY2(box.startsWith("Permission denied: " + bench.inTemp("nconvert.exe")), qPrintable(box));
                lines << box.section("at line ", 1).section('\r', 0, 0);
            }
        }
        // The page, the whole copy in its place, then the PNG.
        QCOMPARE(lines, (QStringList{"256", "290", "170"}));
        QCOMPARE(bench.boxTexts().last(), kDone);
    }

    // The routes work under fixed names in the temporary folder. A source that lies there under
    // one of those names comes through the run byte for byte; where it can, its item is still
    // converted.
    void sourcesInTheTempFolderSurvive_data() {
        QTest::addColumn<QString>("sourceName");     // in the temporary folder
        QTest::addColumn<QString>("sourceKind");     // png, tiff1 / tiff2 (pages) or text
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QStringList>("otherItems");  // PNGs in the in folder, listed after it
        QTest::addColumn<QStringList>("outputs");    // expected JPEGs, "out/..." or "temp/..."
        QTest::newRow("temp.png") << "temp.png" << "png" << false << QStringList{} << QStringList{"out/temp.jpg"};
        QTest::newRow("temp.png, result beside it")
            << "temp.png" << "png" << true << QStringList{} << QStringList{"temp/temp.jpg"};
        QTest::newRow("temp.nef") << "temp.nef" << "png" << false << QStringList{"b.png"}
                                  << QStringList{"out/b.jpg", "out/temp.jpg"};
        QTest::newRow("temp.jpg") << "temp.jpg" << "text" << false << QStringList{"b.png"} << QStringList{};
        QTest::newRow("working copy") << "book.tif" << "tiff2" << false << QStringList{"b.png"}
                                      << QStringList{"out/b.jpg", "out/book_01.jpg", "out/book_02.jpg"};
        QTest::newRow("working copy, result beside it")
            << "scan.tif" << "tiff1" << true << QStringList{} << QStringList{"temp/scan.jpg"};
        QTest::newRow("page name") << "veskadornaaa.tif" << "tiff2" << false << QStringList{} << QStringList{};
        QTest::newRow("page result name") << "veskadornaaa.jpg" << "text" << false << QStringList{}
                                          << QStringList{};
        QTest::newRow("tool name") << "nconvert.exe" << "text" << false << QStringList{"b.png"} << QStringList{};
    }
    void sourcesInTheTempFolderSurvive() {
        QFETCH(QString, sourceName);
        QFETCH(QString, sourceKind);
        QFETCH(bool, beside);
        QFETCH(QStringList, otherItems);
        QFETCH(QStringList, outputs);
        Bench bench;
        if (beside)
            bench.beside();
        const QString source = bench.inTemp(sourceName);
        if (sourceKind == "png")
            bench.png(source, "red");
        else if (sourceKind == "tiff2")
            bench.tiff(source, {"red", "blue"});
        else if (sourceKind == "tiff1")
            bench.tiff(source, {"red"});
        else
            bench.writeFile(source, "the user's own file\n");
        bench.add(source);
        for (const QString& name : otherItems)
            bench.add(bench.png(bench.in(name), "green"));
        // A second TIFF makes the page names and the converter's results come round again.
        bench.add(bench.tiff(bench.in("other.tif"), {"yellow"}));
        const QByteArray before = Bytes(source);

        bench.form.PushButton2_Click();

        QCOMPARE(Bytes(source), before);
        QStringList produced;
        for (const QString& name : bench.outputs(bench.work.path() + "/out"))
            produced << "out/" + name;
        for (const QString& name : bench.outputs(bench.tempPath())) {
            if (name != sourceName)
                produced << "temp/" + name;
        }
        produced.removeAll("out/other.jpg");
        QCOMPARE(produced, outputs);
        for (const QString& output : outputs) {
            const QString path = output.startsWith("out/") ? bench.out(output.mid(4)) : bench.inTemp(output.mid(5));
            QVERIFY2(CentreColour(path) != QString(), qPrintable(output));
        }
    }

    // A listed file at an item's output path is the user's own: it is not replaced, and the
    // item is reported instead.
    void listedFileIsNeverAResult() {
        Bench bench;
        bench.beside();
        const QString photo = bench.writeFile(bench.in("photo.jpg"), "the camera's own JPEG\n");
        bench.add(photo);
        bench.add(bench.png(bench.in("photo.png"), "red"));
        bench.add(bench.tiff(bench.in("scan.tif"), {"blue"}));
        bench.add(bench.writeFile(bench.in("scan.jpg"), "another JPEG of the user's\n"));

        bench.form.PushButton2_Click();

        QCOMPARE(Bytes(photo), QByteArray("the camera's own JPEG\n"));
        QCOMPARE(Bytes(bench.in("scan.jpg")), QByteArray("another JPEG of the user's\n"));
        const QStringList boxes = bench.boxTexts();
        QCOMPARE(boxes.size(), 3);
        QVERIFY2(boxes[0].startsWith("File already exists: " + bench.in("photo.jpg")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains("at line 138"), qPrintable(boxes[0]));
        QVERIFY2(boxes[1].contains("at line 278"), qPrintable(boxes[1]));
        QCOMPARE(boxes[2], kDone);
    }

    // Killing the program in the middle of a run leaves every output path either as it was or
    // holding a whole JPEG.
    void killedRunLeavesNoPartialJpeg() {
        Bench bench;
        const QImage big = testsupport::MakeTestPicture(1600, 1200);
        QStringList sources;
        for (int i = 0; i < 12; ++i) {
            const QString png = bench.in(QStringLiteral("p%1.png").arg(i));
            const QString bmp = bench.in(QStringLiteral("b%1.bmp").arg(i));
            QVERIFY(big.save(png, "PNG"));
            QVERIFY(big.save(bmp, "BMP"));
            sources << png << bmp;
        }
        const QString listFile = bench.work.path() + "/list.txt";
        bench.writeFile(listFile, sources.join(u'\n').toUtf8());

        for (int stopAfter : {1, 4, 9}) {
            QDir(bench.work.path() + "/out").removeRecursively();
            QDir(bench.work.path()).mkpath("out");
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({"child-run", listFile, bench.work.path() + "/out"});
            child.start();
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(bench.outputs(bench.work.path() + "/out").size() >= stopAfter ||
                                         child.state() == QProcess::NotRunning,
                                     60000);
            QVERIFY2(child.state() == QProcess::Running, "the run ended before it could be stopped");
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            for (const QString& name : bench.outputs(bench.work.path() + "/out")) {
                const QByteArray bytes = Bytes(bench.out(name));
                QVERIFY2(bytes.endsWith("\xff\xd9"), qPrintable(name + " is cut short"));
                QImageReader reader(bench.out(name));
                QCOMPARE(reader.read().size(), QSize(1600, 1200));
            }
        }
    }
};

// Child mode for the kill test: converts the listed files into the output folder.
int RunChild(const QString& listFile, const QString& outFolder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, outFolder + "/../settings");
    testsupport::ScriptedDialogs dialogs;
    Form1 form;
    form.Dialogs = dialogs.Host();
    form.Text1->setText(outFolder);
    for (const QByteArray& line : Bytes(listFile).split('\n'))
        new QTreeWidgetItem(form.ListView1, QStringList{QString::fromUtf8(line)});
    form.PushButton2_Click();
    return 0;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("child-run"))
        return RunChild(args.value(2), args.value(3));
    TestToolRoutes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_tool_routes.moc"
