// What a run does at an output path that already holds a file: a result of the same run is never
// replaced (the later result takes "<name> (2).jpg"), an earlier run's result is, and a file the
// program did not write goes to the desktop trash first, or is kept and reported when the trash
// cannot take it. Sources are never touched.

#include "conversion/run_outputs.h"
#include "shell/form1.h"
#include "support/run_bench.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using testsupport::Bytes;
using testsupport::CentreColour;
using testsupport::ColourOf;

const QString kDone = QStringLiteral("Done.");

struct Bench : testsupport::RunBench {
    Bench() { form.Text1->setText(work.path() + QStringLiteral("/out")); }

    // "sub/name.ext:colour[,colour]": a source of that colour (a TIFF page per colour), written by
    // its extension; "name.jpg:camera:colour" a JPEG of that colour without the program's mark,
    // "name.jpg:earlier:colour" an earlier run's result. Paths below "in/" (or "out/"); returns the
    // full path.
    QString make(const QString& folder, const QString& entry) const {
        const QStringList fields = entry.split(u':');
        const QString path = work.path() + u'/' + folder + u'/' + fields[0];
        QDir().mkpath(QFileInfo(path).path());
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (fields[1] == QLatin1String("camera")) {
            if (!testsupport::Picture(ColourOf(fields[2])).save(path, "JPEG"))
                qFatal("cannot write %s", qPrintable(path));
        } else if (fields[1] == QLatin1String("earlier")) {
            writeEarlierResult(path, ColourOf(fields[2]));
        } else if (suffix == QLatin1String("tif")) {
            tiff(path, fields[1].split(u','));
        } else if (suffix == QLatin1String("png") || suffix == QLatin1String("nef")) {
            png(path, fields[1]);  // the converter reads a raw file's name by its content
        } else if (!testsupport::Picture(ColourOf(fields[1])).save(path, suffix.toUpper().toLatin1().constData())) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    // The JPEGs below folder with their colours, "relative/path:colour", sorted.
    QStringList results(const QString& folder) const {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found << QDir(folder).relativeFilePath(path) + u':' + CentreColour(path);
        }
        found.sort();
        return found;
    }
};

}  // namespace

class TestReplacing : public QObject {
    Q_OBJECT

private slots:
    void resultsOfOneRun_data() {
        QTest::addColumn<QStringList>("sources");   // listed, in this order (below in/)
        QTest::addColumn<QStringList>("existing");  // not listed, below the output folder
        QTest::addColumn<bool>("beside");           // results beside the sources
        QTest::addColumn<int>("runs");              // the same list converted this many times
        QTest::addColumn<QStringList>("results");   // JPEGs of the output folder afterwards
        QTest::addColumn<QStringList>("told");      // the last run's box before "Done.", one line each
        QTest::addColumn<QStringList>("trashed");   // what is in the trash afterwards

        const QStringList tree{"sub1/a.png:red",  "sub2/a.png:blue",          "sub1/b.bmp:green",
                               "sub1/b.ico:yellow", "sub2/c.tif:cyan,magenta", "sub2/c_01.png:white"};
        const QStringList treeResults{"a (2).jpg:blue", "a.jpg:red",         "b (2).jpg:yellow", "b.jpg:green",
                                      "c_01 (2).jpg:white", "c_01.jpg:cyan", "c_02.jpg:magenta"};
        QTest::newRow("a camera-like tree into one folder")
            << tree << QStringList() << false << 1 << treeResults
            << QStringList{"Renamed: sub2/a.png → a (2).jpg", "Renamed: sub1/b.ico → b (2).jpg",
                           "Renamed: sub2/c_01.png → c_01 (2).jpg"}
            << QStringList();
        QTest::newRow("the same list again: the same names, earlier results replaced")
            << tree << QStringList() << false << 2 << treeResults
            << QStringList{"Renamed: sub2/a.png → a (2).jpg", "Renamed: sub1/b.ico → b (2).jpg",
                           "Renamed: sub2/c_01.png → c_01 (2).jpg"}
            << QStringList();
        QTest::newRow("pages and sources of one name, either order")
            << QStringList{"book_01.png:white", "book.tif:red,green", "book_02.bmp:blue"} << QStringList() << false << 1
            << QStringList{"book_01 (2).jpg:red", "book_01.jpg:white", "book_02 (2).jpg:blue", "book_02.jpg:green"}
            << QStringList{"Renamed: book.tif → book_01 (2).jpg", "Renamed: book_02.bmp → book_02 (2).jpg"}
            << QStringList();
        QTest::newRow("an earlier result replaced, a file of another's in a numbered name trashed")
            << QStringList{"sub1/a.png:red", "sub2/a.bmp:blue"}
            << QStringList{"a.jpg:earlier:green", "a (2).jpg:camera:yellow"} << false << 1
            << QStringList{"a (2).jpg:blue", "a.jpg:red"}
            << QStringList{"Renamed: sub2/a.bmp → a (2).jpg", "Moved to the trash: a (2).jpg"}
            << QStringList{"a (2).jpg:yellow"};
        QTest::newRow("beside the sources: a camera's JPEG next to its raw file")
            << QStringList{"DSC_0001.NEF:red"} << QStringList{"DSC_0001.jpg:camera:green"} << true << 1
            << QStringList{"DSC_0001.jpg:red"} << QStringList{"Moved to the trash: DSC_0001.jpg"}
            << QStringList{"DSC_0001.jpg:green"};
        QTest::newRow("listed JPEGs at output paths: another's trashed, an earlier result replaced")
            << QStringList{"photo.jpg:camera:green", "photo.png:red", "scan.tif:blue", "scan.jpg:earlier:yellow"}
            << QStringList() << true << 1 << QStringList{"photo.jpg:red", "scan.jpg:blue"}
            << QStringList{"Moved to the trash: photo.jpg"} << QStringList{"photo.jpg:green"};
        QTest::newRow("two names of one folder (a link) are one")
            << QStringList{"x/a.png:red", "y/a.bmp:blue"} << QStringList() << true << 1
            << QStringList{"x/a (2).jpg:blue", "x/a.jpg:red"} << QStringList{"Renamed: y/a.bmp → a (2).jpg"}
            << QStringList();
    }
    void resultsOfOneRun() {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, existing);
        QFETCH(bool, beside);
        QFETCH(int, runs);
        QFETCH(QStringList, results);
        QFETCH(QStringList, told);
        QFETCH(QStringList, trashed);
        Bench bench;
        const QString outFolder = beside ? bench.work.path() + "/in" : bench.work.path() + "/out";
        if (beside)
            bench.form.Option2->setChecked(true);
        QDir(bench.work.path()).mkpath("in/x");
        QVERIFY(QFile::link(bench.work.path() + "/in/x", bench.work.path() + "/in/y"));
        QHash<QString, QByteArray> before;
        for (const QString& entry : sources) {
            const QString path = bench.make("in", entry);
            bench.add(path);
            if (!path.endsWith(".jpg"))
                before.insert(path, Bytes(path));
        }
        for (const QString& entry : existing)
            bench.make(beside ? "in" : "out", entry);

        for (int run = 0; run < runs; ++run) {
            bench.dialogs.shownBoxes.clear();
            bench.form.PushButton2_Click();
        }

        QStringList boxes = bench.boxTexts();
        QCOMPARE(boxes.takeLast(), kDone);
        QStringList lines;
        for (QString line : told)
            lines << line.replace("Renamed: ", "Renamed: " + bench.work.path() + "/in/")
                         .replace("Moved to the trash: ", "Moved to the trash: " + outFolder + u'/');
        if (told.isEmpty()) {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("\n---\n")));
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].section("\n\n", 1).split(u'\n'), lines);
        }
        QCOMPARE(bench.results(outFolder), results);
        QStringList inTrash;
        for (const QString& name : bench.trash.trashed())
            inTrash << name + u':' + CentreColour(bench.trash.dataPath() + "/Trash/files/" + name);
        QCOMPARE(inTrash, trashed);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(Bytes(it.key()) == it.value(), qPrintable(it.key()));
    }

    // Where the trash cannot take a file in the way, each route's copying step reports it, the file
    // stays as it was and no result is written for that item; the run goes on.
    void fileKeptWhereTheTrashCannotTakeIt() {
        Bench bench;
        // The trash would be made below a plain file: it cannot be.
        bench.writeFile(bench.trash.dir.path() + "/plain", "a file\n");
        qputenv("XDG_DATA_HOME", QFile::encodeName(bench.trash.dir.path() + "/plain/data"));
        bench.add(bench.make("in", "a.bmp:red"));
        bench.add(bench.make("in", "b.png:green"));
        bench.add(bench.make("in", "c.tif:blue"));
        bench.add(bench.make("in", "d.bmp:yellow"));
        QHash<QString, QByteArray> kept;
        for (const QString name : {"a.jpg", "b.jpg", "c.jpg"})
            kept.insert(name, Bytes(bench.make("out", name + QStringLiteral(":camera:white"))));

        bench.form.PushButton2_Click();

        const QStringList boxes = bench.boxTexts();
        QVERIFY2(boxes.size() == 4, qPrintable(boxes.join("\n---\n")));
        const QList<std::pair<QString, int>> expected{{"a.jpg", 376}, {"b.jpg", 174}, {"c.jpg", 278}};
        for (int i = 0; i < 3; ++i) {
            const QString& box = boxes[i];
            QVERIFY2(box.contains("Cannot move " + bench.out(expected[i].first) + " to the trash: "), qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral(" at line %1").arg(expected[i].second)), qPrintable(box));
            QCOMPARE(Bytes(bench.out(expected[i].first)), kept.value(expected[i].first));
        }
        QCOMPARE(boxes[3], kDone);
        QVERIFY(!QFileInfo::exists("files") && !QFileInfo::exists("info"));
        QCOMPARE(bench.results(bench.work.path() + "/out"),
                 (QStringList{"a.jpg:white", "b.jpg:white", "c.jpg:white", "d.jpg:yellow"}));
    }

    // A numbered name that the file system cannot hold is that result's failure, in the box of the
    // route's storing step; the first result of the name, which fits, is written.
    void numberedNameThatNoLongerFits() {
        Bench bench;
        const QString longest = QString(251, u'n');  // "<longest>.jpg" is a name of 255 bytes
        bench.add(bench.make("in", "sub1/" + longest + ".bmp:red"));
        bench.add(bench.make("in", "sub2/" + longest + ".png:green"));
        bench.add(bench.make("in", "sub3/" + longest + ".tif:blue"));

        bench.form.PushButton2_Click();

        QStringList boxes = bench.boxTexts();
        QVERIFY2(boxes.size() == 3, qPrintable(boxes.join("\n---\n")));
        QCOMPARE(boxes.takeLast(), kDone);
        for (const int line : {174, 278}) {
            const QString box = boxes.takeFirst();
            QVERIFY2(box.startsWith("Cannot write nnnn") && box.contains("nnnn (2).jpg: its name is longer than 255 bytes"),
                     qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral(" at line %1\r").arg(line)), qPrintable(box));
        }
        QCOMPARE(bench.results(bench.work.path() + "/out"), QStringList{longest + ".jpg:red"});
    }

    // The box lists at most 20 lines, then how many more there were.
    void longSummaryIsCut() {
        routes::RunOutputs outputs;
        QCOMPARE(routes::Summary(outputs), QString());
        for (int i = 1; i <= 22; ++i)
            outputs.renamed << QStringLiteral("/in/%1/a.png → a (%2).jpg").arg(i).arg(i + 1);
        outputs.trashed << QStringLiteral("/out/x.jpg") << QStringLiteral("/out/y.jpg");
        const QStringList lines = routes::Summary(outputs).section("\n\n", 1).split(u'\n');
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines[0], QStringLiteral("Renamed: /in/1/a.png → a (2).jpg"));
        QCOMPARE(lines[19], QStringLiteral("Renamed: /in/20/a.png → a (21).jpg"));
        QCOMPARE(lines[20], QStringLiteral("… and 4 more."));
    }
};

QTEST_MAIN(TestReplacing)
#include "test_replacing.moc"
