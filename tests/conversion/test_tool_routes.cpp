// The converter route (PNG, NEF) and the TIFF page route, run through "Start Converting" with the
// real tools built into the program, and with stand-in tools where a test needs a tool to fail.
// Every run works in a private folder of its own inside TEMP and leaves TEMP as it found it.

#include "conversion/converter_route.h"
#include "conversion/route_failure.h"
#include "conversion/tiff_route.h"
#include "conversion/tool_resources.h"
#include "platform/path_text.h"
#include "platform/process_runner.h"
#include "platform/run_folder.h"
#include "shell/form1.h"
#include "support/raw_entries.h"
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
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QString kDone = QStringLiteral("Done.");

using testsupport::Bytes;
using testsupport::CentreColour;
using testsupport::ColourOf;
using testsupport::Picture;

// Writes a small shell script with its run bit.
void WriteScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

// The statement number an application error box reports.
int LineOf(const QString& box) {
    return box.section(QStringLiteral(" at line "), -1).section(u'\r', 0, 0).toInt();
}

struct Bench : testsupport::RunBench {
    Bench() { form.Text1->setText(work.path() + QStringLiteral("/out")); }

    QString inTemp(const QString& name) const { return tempPath() + u'/' + name; }
    QString tempPath() const { return temp.path(); }

    QStringList tempEntries() const {
        return QDir(tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList outputs(const QString& folder) const {
        return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    void beside() {
        form.Option2->setChecked(true);
        QVERIFY(!form.Option1->isChecked());
    }
    // Runs action once, as soon as the run is under way in its folder (at its first item).
    void atFirstItem(const std::function<void(const QString& runFolder)>& action) {
        auto done = std::make_shared<bool>(false);
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [this, action, done](int value) {
            if (value == 0 || *done || form.RunFolderPath.isEmpty())
                return;
            *done = true;
            action(form.RunFolderPath);
        });
    }
};

// Runs a child of this test program in a process group of its own, so that the tools it
// started can be ended with it.
void StartInOwnGroup(QProcess& child, const QStringList& arguments) {
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    child.start();
}

void KillGroup(QProcess& child) {
    const pid_t group = static_cast<pid_t>(child.processId());
    if (group > 0)
        ::kill(-group, SIGKILL);
    child.waitForFinished();
}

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
        QCOMPARE(routes::ConverterCommandLine("/r", 85, "/r/source/b.tif", 3),
                 QStringLiteral("\"/r/nconvert.exe\" -q 85 -out jpeg -page 3 \"/r/source/b.tif\""));
        for (const QString& argument : {QStringLiteral("/tmp/plain path.tif"), QStringLiteral("a\"b"),
                                        QStringLiteral("ends\\"), QStringLiteral("x\\\"y"), QString()}) {
            QCOMPARE(process::SplitCommandLine(process::QuoteArgument(argument) + " next"),
                     (QStringList{argument, "next"}));
        }
        QCOMPARE(process::QuoteArgument("/t/temp.png"), QStringLiteral("\"/t/temp.png\""));
    }

    void converterReason_data() {
        QTest::addColumn<QString>("errorLine");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("its own message") << "pictavor-converter: /r/temp.png: PNG data: invalid filter" << 1
                                         << "PNG data: invalid filter";
        QTest::newRow("another input named") << "nconvert.exe: /elsewhere.png: it is empty" << 1
                                             << "/elsewhere.png: it is empty";
        QTest::newRow("no program name") << "a message: with colons" << 1 << "a message: with colons";
        QTest::newRow("input named by the decoder") << "x: /r/temp.png: header (Read: /r/temp.png: short)" << 1
                                                    << "header (Read: a.png: short)";
        QTest::newRow("nothing said, exit 0") << "" << 0 << "the converter wrote no result";
        QTest::newRow("nothing said, exit 3") << "" << 3 << "the converter failed (exit code 3)";
        QTest::newRow("killed") << "" << 137 << "the converter was ended by signal 9";
        QTest::newRow("not started") << "" << int(process::kErrorResultBase + 53)
                                     << "the converter could not be started (File not found)";
        QTest::newRow("not started in a batch") << "" << 126 << "the converter could not be started (Permission denied)";
    }
    void converterReason() {
        QFETCH(QString, errorLine);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QCOMPARE(routes::ConverterReason(errorLine, exitCode, "/r/temp.png", "a.png"), reason);
    }

    // A tool is written with its run bit when its name is free, and a file already there is
    // used as it is. The splitter's libraries have no file of their own here.
    void toolsAreWrittenOnlyWhenAbsent() {
        QTemporaryDir folder;
        const QString converter = folder.path() + "/nconvert.exe";
        tools::EnsureTool(folder.path(), tools::kConverterResource, "/nconvert.exe");
        QCOMPARE(Bytes(converter), tools::ToolResource(tools::kConverterResource));
        QVERIFY(QFileInfo(converter).isExecutable());
        QVERIFY(Bytes(converter).startsWith("\x7f" "ELF"));
        QVERIFY(tools::ToolResource(tools::kSplitterResource).startsWith("\x7f" "ELF"));

        QFile::remove(converter);
        QFile other(converter);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another version");
        other.close();
        tools::EnsureTool(folder.path(), tools::kConverterResource, "/nconvert.exe");
        QCOMPARE(Bytes(converter), QByteArray("another version"));

        for (int id : {103, 104, 105})
            tools::EnsureTool(folder.path(), id, QStringLiteral("/lib%1.dll").arg(id));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"nconvert.exe"});
    }

    // Every tool route, to one output folder and beside the sources. The batch files hold their
    // exact lines while the run lasts; afterwards TEMP holds nothing of the run.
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
        bench.writeEarlierResult(outFolder + "/a.jpg", Qt::blue);  // replaced
        // At the fourth item, the batch files of book.tif are in the run's folder.
        QString runFolder;
        QByteArray splitBatch, convertBatch;
        connect(bench.form.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 100)
                return;
            runFolder = bench.form.RunFolderPath;
            splitBatch = Bytes(runFolder + "/tiffsplit.bat");
            convertBatch = Bytes(runFolder + "/nconvert.bat");
        });

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        const QStringList expected{"a.jpg", "book_01.jpg", "book_02.jpg", "book_03.jpg", "raw.jpg", "single.jpg"};
        QCOMPARE(bench.outputs(outFolder), expected);
        const QStringList colours{"red", "red", "green", "blue", "green", "yellow"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(CentreColour(outFolder + u'/' + expected[i]), colours[i]);
        QCOMPARE(QImageReader(outFolder + "/book_03.jpg").size(), QSize(64, 32));  // pages keep their own size

        QCOMPARE(QFileInfo(runFolder).path(), bench.tempPath());
        QCOMPARE(splitBatch, QString("\"%1/tiffsplit.exe\" \"%1/source/book.tif\" veskadorn\r\nDEL \"%1/tiff_to_jpg_veskadorn.tmp\"\r\n")
                                 .arg(runFolder).toUtf8());
        QCOMPARE(convertBatch, QString("\"%1/nconvert.exe\" -q 70 -out jpeg \"%1/veskadornaac.tif\"\r\nDEL \"%1/tiff_to_jpg_veskadorn.tmp\"\r\n")
                                   .arg(runFolder).toUtf8());
        QCOMPARE(bench.tempEntries(), QStringList());
        QCOMPARE(bench.form.RunFolderPath, QString());
    }

    // A file or page that gives no result is reported with the converter's reason, at the step
    // that ran the converter; the other items and pages are still converted.
    void failuresAreReportedWithTheirReason() {
        Bench bench;
        bench.add(bench.writeFile(bench.in("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')));
        bench.add(bench.writeFile(bench.in("text.nef"), "not a raw file\n"));
        bench.add(bench.writeFile(bench.in("broken.tif"), QByteArray("II*\0", 4) + QByteArray(64, '\xff')));
        bench.add(bench.writeFile(bench.in("empty.tiff"), QByteArray()));
        bench.add(bench.tiff(bench.in("scan.tif"), {"red", "broken fax", "blue"}));
        bench.add(bench.in("gone.png"));
        bench.add(bench.png(bench.in("good.png"), "blue"));

        bench.form.PushButton2_Click();

        const QStringList boxes = bench.boxTexts();
        QCOMPARE(boxes.size(), 7);
        const QStringList starts{"Cannot convert broken.png: ", "Cannot convert text.nef: it is not a PNG, TIFF or camera raw image",
                                 "Cannot convert broken.tif: cannot read the TIFF header",
                                 "Cannot convert empty.tiff: the file is empty", "Cannot convert page 2 of scan.tif: ",
                                 "Cannot convert gone.png: it cannot be copied (No such file or directory)"};
        const QList<int> lines{170, 356, 244, 244, 290, 148};
        for (int i = 0; i < starts.size(); ++i) {
            QVERIFY2(boxes[i].startsWith(starts[i]), qPrintable(boxes[i]));
            QCOMPARE(LineOf(boxes[i]), lines[i]);
            QVERIFY2(!boxes[i].contains("pictavor-converter") && !boxes[i].contains(bench.tempPath()), qPrintable(boxes[i]));
        }
        QVERIFY2(boxes[4].contains("Bad code word"), qPrintable(boxes[4]));
        QCOMPARE(boxes.last(), kDone);
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), (QStringList{"good.jpg", "scan_01.jpg", "scan_02.jpg"}));
        QCOMPARE(CentreColour(bench.out("scan_02.jpg")), QStringLiteral("blue"));
        QCOMPARE(bench.tempEntries(), QStringList());
    }

    // Every page comes out, also where the splitter cannot run or the converter refuses the
    // splitter's page files: the missing pages are converted from the working copy by number.
    void everyPageComesOut_data() {
        QTest::addColumn<QByteArray>("splitter");   // stand-in script, or "" for the real one
        QTest::addColumn<QByteArray>("converter");  // stand-in script; $real runs the real one
        QTest::newRow("splitter cannot run") << QByteArray("exit 1\n") << QByteArray();
        QTest::newRow("splitter writes the first page only")
            << QByteArray("\"$real_splitter\" \"$@\"; rm -f veskadornaab.tif veskadornaac.tif\n") << QByteArray();
        QTest::newRow("converter refuses page files")
            << QByteArray() << QByteArray("case \"$5\" in */veskadorn*) exit 1;; esac\nexec \"$real\" \"$@\"\n");
    }
    void everyPageComesOut() {
        QFETCH(QByteArray, splitter);
        QFETCH(QByteArray, converter);
        Bench bench;
        const QString realConverter = bench.work.path() + "/real-converter";
        bench.writeFile(realConverter, tools::ToolResource(tools::kConverterResource));
        QVERIFY(QFile(realConverter).setPermissions(QFile(realConverter).permissions() | QFileDevice::ExeOwner));
        const QString realSplitter = bench.work.path() + "/real-splitter";
        bench.writeFile(realSplitter, tools::ToolResource(tools::kSplitterResource));
        QVERIFY(QFile(realSplitter).setPermissions(QFile(realSplitter).permissions() | QFileDevice::ExeOwner));
        bench.add(bench.tiff(bench.in("scan.old.tif"), {"green", "blue", "yellow"}));
        // The stand-ins take the tools' places in the run's folder before the route writes them.
        bench.atFirstItem([&](const QString& runFolder) {
            const QByteArray setup = "real='" + realConverter.toUtf8() + "'\nreal_splitter='" + realSplitter.toUtf8() + "'\n";
            if (!splitter.isEmpty())
                WriteScript(runFolder + "/tiffsplit.exe", setup + splitter);
            if (!converter.isEmpty())
                WriteScript(runFolder + "/nconvert.exe", setup + converter);
        });

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        const QStringList pages{"scan.old_01.jpg", "scan.old_02.jpg", "scan.old_03.jpg"};
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), pages);
        const QStringList colours{"green", "blue", "yellow"};
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(CentreColour(bench.out(pages[i])), colours[i]);
            QCOMPARE(QImageReader(bench.out(pages[i])).size(), QSize(48 + 8 * i, 32));
        }
        QCOMPARE(bench.tempEntries(), QStringList());
    }

    // Anything under the routes' fixed names in TEMP (a planted tool, batch file, working file,
    // page or result) is never run, never copied to an output and never touched.
    void plantedFilesInTempAreNeverUsed() {
        Bench bench;
        const QString trap = bench.work.path() + "/trap-ran";
        const QStringList scripts{"nconvert.exe", "tiffsplit.exe", "nconvert.bat", "tiffsplit.bat"};
        for (const QString& name : scripts)
            WriteScript(bench.inTemp(name), "touch '" + trap.toUtf8() + "'\n");
        const QString stranger = bench.work.path() + "/stranger.jpg";
        QVERIFY(Picture(Qt::white).save(stranger, "JPEG"));
        for (const QString name : {"temp.jpg", "veskadornaaa.jpg", "veskadornaab.jpg", "book.jpg"})
            QVERIFY(QFile::copy(stranger, bench.inTemp(name)));
        bench.png(bench.inTemp("temp.png"), "white");
        bench.png(bench.inTemp("temp.nef"), "white");
        bench.tiff(bench.inTemp("veskadornaaa.tif"), {"white"});
        bench.tiff(bench.inTemp("book.tif"), {"white", "white"});
        for (const QString name : {"tiff_to_jpg_veskadorn.tmp", "jpeg62.dll", "libtiff3.dll", "zlib1.dll"})
            bench.writeFile(bench.inTemp(name), "planted\n");
        QMap<QString, QByteArray> planted;
        for (const QString& name : bench.tempEntries())
            planted[name] = Bytes(bench.inTemp(name));

        bench.add(bench.png(bench.in("a.png"), "red"));
        bench.add(bench.png(bench.in("b.nef"), "green"));
        bench.add(bench.tiff(bench.in("book.tif"), {"blue", "yellow"}));
        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QVERIFY(!QFile::exists(trap));
        const QStringList outputs{"a.jpg", "b.jpg", "book_01.jpg", "book_02.jpg"};
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), outputs);
        const QStringList colours{"red", "green", "blue", "yellow"};
        for (int i = 0; i < outputs.size(); ++i)
            QCOMPARE(CentreColour(bench.out(outputs[i])), colours[i]);
        QStringList left = bench.tempEntries();
        left.sort();
        QCOMPARE(left, planted.keys());
        for (auto file = planted.cbegin(); file != planted.cend(); ++file)
            QVERIFY2(Bytes(bench.inTemp(file.key())) == file.value(), qPrintable(file.key()));
    }

    // A source of any name (the routes' own working names, blanks, quotes, line breaks) converts
    // to its own pages and names, beside itself in TEMP, and stays byte for byte as it was.
    void sourcesOfAnyName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("pages");  // colours; one entry for a PNG source
        QTest::addColumn<QStringList>("outputs");
        const QStringList two{"red", "blue"};
        QTest::newRow("page name") << "veskadornaaa.tif" << two << QStringList{"veskadornaaa_01.jpg", "veskadornaaa_02.jpg"};
        QTest::newRow("page pattern") << "veskadorn1.tif" << two << QStringList{"veskadorn1_01.jpg", "veskadorn1_02.jpg"};
        QTest::newRow("working input") << "temp.png" << QStringList{"red"} << QStringList{"temp.jpg"};
        QTest::newRow("raw working input") << "temp.nef" << QStringList{"red"} << QStringList{"temp.jpg"};
        QTest::newRow("converter's name") << "nconvert.tif" << two << QStringList{"nconvert_01.jpg", "nconvert_02.jpg"};
        QTest::newRow("marker's name") << "tiff_to_jpg_veskadorn.tif" << QStringList{"red"}
                                       << QStringList{"tiff_to_jpg_veskadorn.jpg"};
        QTest::newRow("lock's name") << "run.lock.png" << QStringList{"red"} << QStringList{"run.lock.jpg"};
        QTest::newRow("working copy folder") << "source.tif" << QStringList{"red"} << QStringList{"source.jpg"};
        QTest::newRow("blanks") << "my scan .tif" << two << QStringList{"my scan _01.jpg", "my scan _02.jpg"};
        QTest::newRow("quotes") << "say \"cheese\".tif" << two << QStringList{"say \"cheese\"_01.jpg", "say \"cheese\"_02.jpg"};
        QTest::newRow("line break, TIFF") << "two\nlines.tif" << two << QStringList{"two\nlines_01.jpg", "two\nlines_02.jpg"};
        QTest::newRow("line break, PNG") << "two\nlines.png" << QStringList{"red"} << QStringList{"two\nlines.jpg"};
        QTest::newRow("option-like") << "-q 5.png" << QStringList{"red"} << QStringList{"-q 5.jpg"};
    }
    void sourcesOfAnyName() {
        QFETCH(QString, name);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, outputs);
        Bench bench;
        bench.beside();
        const QString source = bench.inTemp(name);
        if (name.endsWith(".tif"))
            bench.tiff(source, pages);
        else
            bench.png(source, pages.first());
        const QByteArray before = Bytes(source);
        bench.add(source);

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QCOMPARE(Bytes(source), before);
        QStringList left = bench.tempEntries();
        left.removeAll(name);
        QCOMPARE(left, outputs);
        for (int i = 0; i < outputs.size(); ++i)
            QCOMPARE(CentreColour(bench.inTemp(outputs[i])), pages[i]);
    }

    // Two windows converting at once with one TEMP: the second runs while the first is in the
    // middle of a TIFF's pages. Each gets all its own results and none of the other's.
    void twoRunsAtOnce() {
        Bench first;
        testsupport::ScriptedDialogs secondDialogs;
        Form1 second;
        second.Dialogs = secondDialogs.Host();
        QDir(first.work.path()).mkpath("out2");
        second.Text1->setText(first.work.path() + "/out2");
        first.add(first.tiff(first.in("book.tif"), {"red", "green", "blue"}));
        first.add(first.png(first.in("a.png"), "red"));
        for (const QString name : {"book2.tif", "b2.png"}) {
            const QString path = first.in(name);
            if (name.endsWith(".tif"))
                first.tiff(path, {"yellow", "white"});
            else
                first.png(path, "green");
            new QTreeWidgetItem(second.ListView1, QStringList{path});
        }
        // Once the first run has its pages split, the second window converts its own list.
        bool started = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (started || first.form.RunFolderPath.isEmpty() || !QFile::exists(first.form.RunFolderPath + "/veskadornaab.tif"))
                return;
            started = true;
            second.PushButton2_Click();
        });
        poll.start(0);

        first.form.PushButton2_Click();

        QVERIFY(started);
        QCOMPARE(first.boxTexts(), QStringList{kDone});
        QCOMPARE(secondDialogs.shownBoxes.size(), 1);
        QCOMPARE(secondDialogs.shownBoxes.first().text, kDone);
        const QStringList firstOutputs{"a.jpg", "book_01.jpg", "book_02.jpg", "book_03.jpg"};
        QCOMPARE(first.outputs(first.work.path() + "/out"), firstOutputs);
        const QStringList firstColours{"red", "red", "green", "blue"};
        for (int i = 0; i < firstOutputs.size(); ++i)
            QCOMPARE(CentreColour(first.out(firstOutputs[i])), firstColours[i]);
        const QStringList secondOutputs{"b2.jpg", "book2_01.jpg", "book2_02.jpg"};
        QCOMPARE(first.outputs(first.work.path() + "/out2"), secondOutputs);
        const QStringList secondColours{"green", "yellow", "white"};
        for (int i = 0; i < secondOutputs.size(); ++i)
            QCOMPARE(CentreColour(first.work.path() + "/out2/" + secondOutputs[i]), secondColours[i]);
        QCOMPARE(first.tempEntries(), QStringList());
    }

    // A result that the file system cannot hold (a path beyond 4095 bytes, a page name beyond
    // 255) is that item's or page's failure in the run's box; one that just fits is written.
    void resultsTheFileSystemCannotHoldAreReported() {
        Bench bench;
        const QByteArray work = QFile::encodeName(bench.work.path());
        const QByteArray deep = rawentries::FoldersTo(work, 4090);  // "<work>/<deep>" is 4090 bytes
        QVERIFY(rawentries::Make(work, deep));
        const QString deepFolder = QFile::decodeName(work + '/' + deep.chopped(1));
        bench.form.Text1->setText(deepFolder);
        QVERIFY(Picture(Qt::red).save(bench.in("a.bmp"), "BMP"));
        QVERIFY(Picture(Qt::red).save(bench.in("ab.bmp"), "BMP"));
        bench.add(bench.in("a.bmp"));                           // a.jpg: 4095 bytes
        bench.add(bench.in("ab.bmp"));                          // ab.jpg: 4096
        bench.add(bench.png(bench.in("c.png"), "green"));       // 4095
        bench.add(bench.png(bench.in("cd.png"), "green"));      // 4096
        bench.add(bench.tiff(bench.in("e.tif"), {"blue"}));     // 4095
        bench.add(bench.tiff(bench.in("ef.tif"), {"blue"}));    // 4096

        bench.form.PushButton2_Click();

        const QString tag = QStringLiteral("\r\nin Jorvane2021/08/31.Form1.PushButton2_Click at line 136\r");
        QStringList boxes = bench.boxTexts();
        QVERIFY2(boxes.size() == 4, qPrintable(boxes.join("\n---\n").left(3000)));
        QCOMPARE(boxes.takeLast(), kDone);
        for (const char* name : {"ab.jpg", "cd.jpg", "ef.jpg"}) {
            const QString box = boxes.takeFirst();
            QVERIFY2(box.startsWith(QStringLiteral("Cannot write %1: its path is longer than 4095 bytes").arg(name) + tag),
                     qPrintable(box));
        }
        QCOMPARE(bench.outputs(deepFolder), (QStringList{"a.jpg", "c.jpg", "e.jpg"}));
        QCOMPARE(CentreColour(deepFolder + "/c.jpg"), QStringLiteral("green"));
        QCOMPARE(CentreColour(deepFolder + "/e.jpg"), QStringLiteral("blue"));
    }

    // Page names add to the source's name: beyond 255 bytes each page is reported.
    void pageNamesTheFileSystemCannotHoldAreReported() {
        Bench bench;
        const QString longest = QString(251, u't');  // "<longest>.tif" is a name of 255 bytes
        bench.add(bench.tiff(bench.in(longest + ".tif"), {"red", "green"}));
        bench.add(bench.tiff(bench.in(longest.left(250) + "s.tif"), {"blue"}));

        bench.form.PushButton2_Click();

        const QStringList boxes = bench.boxTexts();
        QCOMPARE(boxes.size(), 3);
        for (int page : {1, 2}) {
            const QString box = boxes[page - 1];
            // The name is shortened for the box: its beginning and its end.
            QVERIFY2(box.startsWith(QStringLiteral("Cannot write tttt")), qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral("tttt_0%1.jpg: its name is longer than 255 bytes").arg(page)),
                     qPrintable(box));
            QVERIFY2(box.contains("at line 278"), qPrintable(box));
        }
        QCOMPARE(boxes[2], kDone);
        QCOMPARE(bench.outputs(bench.work.path() + "/out"), QStringList{longest.left(250) + "s.jpg"});
    }

    // Killing the program in the middle of a run leaves every output path either as it was or
    // holding a whole JPEG; the next run removes the killed runs' folders.
    void killedRunLeavesNoPartialJpeg() {
        Bench bench;
        const QString listFile = WriteBigSources(bench, 12);
        for (int stopAfter : {1, 4, 9}) {
            QDir(bench.work.path() + "/out").removeRecursively();
            QDir(bench.work.path()).mkpath("out");
            QProcess child;
            StartInOwnGroup(child, {"child-run", listFile, bench.work.path() + "/out", "run"});
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(bench.outputs(bench.work.path() + "/out").size() >= stopAfter ||
                                         child.state() == QProcess::NotRunning,
                                     60000);
            QVERIFY2(child.state() == QProcess::Running, "the run ended before it could be stopped");
            KillGroup(child);
            CheckWholeJpegs(bench);
        }
        QVERIFY(!bench.tempEntries().isEmpty());  // the killed runs' folders

        bench.add(bench.png(bench.in("after.png"), "red"));
        bench.form.PushButton2_Click();
        QCOMPARE(bench.tempEntries(), QStringList());
    }

    // Closing the window in the middle of a run ends the program at once, and leaves no part of
    // a copy in the output folder and no run folder in TEMP.
    void closingDuringARunLeavesNothingHalfWritten() {
        Bench bench;
        const QString listFile = WriteBigSources(bench, 6);
        QProcess child;
        StartInOwnGroup(child, {"child-run", listFile, bench.work.path() + "/out", "close"});
        QVERIFY(child.waitForFinished(120000));
        const int exitCode = child.exitCode();
        const QByteArray said = child.readAllStandardOutput();
        KillGroup(child);  // a tool it left running
        QVERIFY2(said.isEmpty(), said.constData());
        QCOMPARE(exitCode, 0);
        const QStringList everything =
            QDir(bench.work.path() + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(everything, bench.outputs(bench.work.path() + "/out"));
        CheckWholeJpegs(bench);
        QCOMPARE(bench.tempEntries(), QStringList());
    }

private:
    // PNG and BMP sources of 1600 x 1200, and the list of them in a file.
    static QString WriteBigSources(Bench& bench, int pairs) {
        const QImage big = testsupport::MakeTestPicture(1600, 1200);
        QStringList sources;
        for (int i = 0; i < pairs; ++i) {
            const QString png = bench.in(QStringLiteral("p%1.png").arg(i));
            const QString bmp = bench.in(QStringLiteral("b%1.bmp").arg(i));
            big.save(png, "PNG");
            big.save(bmp, "BMP");
            sources << png << bmp;
        }
        return bench.writeFile(bench.work.path() + "/list.txt", sources.join(u'\n').toUtf8());
    }

    static void CheckWholeJpegs(const Bench& bench) {
        for (const QString& name : bench.outputs(bench.work.path() + "/out")) {
            const QByteArray bytes = Bytes(bench.out(name));
            QVERIFY2(bytes.endsWith("\xff\xd9"), qPrintable(name + " is cut short"));
            QCOMPARE(QImageReader(bench.out(name)).read().size(), QSize(1600, 1200));
        }
    }
};

// Child mode of the kill and close tests: converts the listed files into the output folder.
// "close" closes the window as soon as a hidden file appears in the output folder (a copy
// under way) or two results are there.
int RunChild(const QString& listFile, const QString& outFolder, const QString& mode) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, outFolder + "/../settings");
    testsupport::ScriptedDialogs dialogs;
    Form1 form;
    form.Dialogs = dialogs.Host();
    form.Text1->setText(outFolder);
    for (const QByteArray& line : Bytes(listFile).split('\n'))
        new QTreeWidgetItem(form.ListView1, QStringList{QString::fromUtf8(line)});
    QTimer closer;
    if (mode == QLatin1String("close")) {
        form.show();
        QObject::connect(&closer, &QTimer::timeout, &form, [&] {
            const QDir out(outFolder);
            if (!out.entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty() ||
                out.entryList({"*.jpg"}, QDir::Files).size() >= 2)
                form.close();
        });
        closer.start(0);
    }
    form.PushButton2_Click();
    if (mode == QLatin1String("close"))
        std::puts("the run ended before the window was closed");
    return 0;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("child-run"))
        return RunChild(args.value(2), args.value(3), args.value(4));
    TestToolRoutes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_tool_routes.moc"
