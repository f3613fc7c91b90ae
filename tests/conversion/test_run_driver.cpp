/*
 * Drives whole runs through the form's convert button with scripted dialogs and a private TEMP
 * folder. Checks made before a run starts must show one box and leave the progress bar, the flags
 * and the folders untouched. A run converts items that have a route, reports an unreadable one in
 * an error box, skips the rest and steps the progress bar once per item before resetting it.
 * Further tests cover where results are written, how clashing names are numbered, clicks and list
 * changes while the run yields to window events, and the run's use of TEMP.
 */
#include "platform/progress_bar.h"
#include "shell/form1.h"
#include "support/run_bench.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Exact box texts that the tests compare against.
const QString kDone = QStringLiteral("Done.");
const QString kNoFiles = QStringLiteral("No files added.");
const QString kNoFolder = QStringLiteral("Folder does not exist. Please select another folder.");

// One window with scripted dialogs, its own TEMP and a work folder for sources and results.
struct Bench : testsupport::RunBench {
    // Every picture starts as a 40 x 30 test image filled with one colour, saved as BMP unless
    // another format is given.
    QString picture(const QString& name, QColor colour, const char* format = "BMP") const {
        QImage image = testsupport::MakeTestPicture(40, 30);
        image.fill(colour);
        const QString path = in(name);
        if (!image.save(path, format))
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }
    // Non-picture bytes, used for a broken BMP, a text file and a file without an extension.
    QString textFile(const QString& path, const QByteArray& bytes = "not a picture\n") const {
        return writeFile(path, bytes);
    }
};

// An unreadable file yields an empty array, so a vanished source never matches the digest taken
// before the run.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An unreadable JPEG yields 0, so the colour checks fail instead of reading from a null image.
QRgb CentrePixel(const QString& jpegPath) {
    const QImage image = QImageReader(jpegPath).read();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

}  // namespace

class TestRunDriver : public QObject {
    Q_OBJECT

private slots:
    void earlyMessagesLeaveEverythingAsItWas_data() {
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<QString>("folderText");
        QTest::addColumn<QString>("message");
        // In the row marked "FILE" the folder text is replaced by the source's own path, that is,
        // a file instead of a folder.
        QTest::newRow("empty list") << false << QString() << kNoFiles;
        QTest::newRow("empty folder text") << true << QString() << kNoFolder;
        QTest::newRow("missing folder") << true << QStringLiteral("/no/such/folder/") << kNoFolder;
        QTest::newRow("a file, not a folder") << true << QStringLiteral("FILE") << kNoFolder;
    }
    void earlyMessagesLeaveEverythingAsItWas() {
        QFETCH(bool, withItem);
        QFETCH(QString, folderText);
        QFETCH(QString, message);
        Bench bench;
        const QString source = bench.picture(QStringLiteral("a.bmp"), Qt::red);
        if (withItem)
            bench.add(source);
        bench.form.Text1->setText(folderText == QLatin1String("FILE") ? source : folderText);
        // The bar is set beforehand so the test can show that an early exit leaves it alone.
        progress::SetValue(bench.form.ProgressBar1, 42);
        progress::SetText(bench.form.ProgressBar1, QStringLiteral("as before"));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{message});
        // The box carries the program's own title, no icon and only an OK button.
        const dialogs::MessageBoxRequest& box = bench.dialogs.shownBoxes.first();
        QCOMPARE(box.title, QStringLiteral("Pictavor"));
        QCOMPARE(box.icon, dialogs::Icon::None);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        QVERIFY(!bench.form.IsConverting);
        QVERIFY(!bench.form.IsBusy());
        QCOMPARE(progress::Value(bench.form.ProgressBar1), 42);
        QCOMPARE(progress::Text(bench.form.ProgressBar1), QStringLiteral("as before"));
        QVERIFY(QDir(bench.work.path() + "/out").isEmpty());
        QVERIFY(!QFile::exists(bench.in(QStringLiteral("a.jpg"))));
    }

    void runConvertsRoutableItemsAndReportsTheUnreadableOne() {
        Bench bench;
        const QString bmp = bench.picture(QStringLiteral("a.bmp"), Qt::red);
        const QString broken = bench.textFile(bench.in(QStringLiteral("broken.bmp")));
        const QString ico = bench.picture(QStringLiteral("c.ICO"), Qt::blue, "ICO");
        const QString text = bench.textFile(bench.in(QStringLiteral("notes.txt")));
        const QString png = bench.picture(QStringLiteral("d.png"), Qt::green, "PNG");
        const QString noExtension = bench.textFile(bench.in(QStringLiteral("archive")));
        // The item that fails (broken.bmp) sits between good items, so results must continue after
        // an error, and the two items without a route must pass silently.
        const QStringList sources{bmp, broken, ico, text, png, noExtension};
        QList<QByteArray> digests;
        for (const QString& source : sources) {
            bench.add(source);
            digests << Digest(source);
        }
        // Even with the trailing slash, the result path must not contain a doubled slash.
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out/"));  // one "/" in the result

        // With six items each value is 100 * i / 6 rounded, for example 100 / 6 = 16.67 becomes 17
        // and 400 / 6 = 66.67 becomes 67; the final 0 is the reset.
        QList<int> values;
        connect(bench.form.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) { values << v; });
        QString textWhileReporting;
        // The previous handler is captured as host; when an error box appears, this wrapper
        // records the bar's text and then passes the box on so it is still logged.
        bench.form.Dialogs.messageBox = [&, host = bench.form.Dialogs](const dialogs::MessageBoxRequest& box) {
            if (box.title == QLatin1String("Application Error"))
                textWhileReporting = progress::Text(bench.form.ProgressBar1);
            return host.messageBox(box);
        };

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(),
                 (QStringList{QStringLiteral("Invalid picture\r\nin Jorvane2021/08/31.Form1.PushButton2_Click at "
                                             "line 370\r\rPlease email screenshot of this message to "
                                             "support@pictavor.org"),
                              kDone}));
        // While the error is shown, the bar names the item that failed.
        QCOMPARE(textWhileReporting, QStringLiteral("Processing: broken.bmp"));
        QCOMPARE(QDir(bench.work.path() + "/out").entryList(QDir::Files), (QStringList{"a.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(qRed(CentrePixel(bench.out(QStringLiteral("a.jpg")))) > 200, true);
        QCOMPARE(qBlue(CentrePixel(bench.out(QStringLiteral("c.jpg")))) > 200, true);
        QCOMPARE(qGreen(CentrePixel(bench.out(QStringLiteral("d.jpg")))) > 200, true);
        // The picture's size is kept in the result.
        QCOMPARE(QImageReader(bench.out(QStringLiteral("a.jpg"))).size(), QSize(40, 30));
        // Six items: the value is set before each item is worked on, then reset.
        QCOMPARE(values, (QList<int>{17, 33, 50, 67, 83, 100, 0}));
        QCOMPARE(progress::Text(bench.form.ProgressBar1), QStringLiteral("Progress Bar"));
        QVERIFY(!bench.form.IsBusy());
        QVERIFY(!bench.form.IsConverting);
        // The run leaves the list as it was, and the sources stay unchanged byte for byte.
        QCOMPARE(bench.form.ListView1->topLevelItemCount(), sources.size());
        for (int i = 0; i < sources.size(); ++i)
            QCOMPARE(Digest(sources[i]), digests[i]);
    }

    void outputPathRules() {
        Bench bench;
        const QString cat = bench.picture(QStringLiteral("cat.bmp"), Qt::red);
        bench.add(cat);
        // Writing beside the source ignores the folder box entirely, even when it is empty.
        bench.form.Option2->setChecked(true);
        bench.form.Text1->setText(QString());  // not looked at beside the source
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QVERIFY(QFile::exists(bench.in(QStringLiteral("cat.jpg"))));

        bench.dialogs.shownBoxes.clear();
        bench.form.Option1->setChecked(true);
        // A doubled slash in the folder text is still accepted.
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("//out"));
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QVERIFY(QFile::exists(bench.out(QStringLiteral("cat.jpg"))));
    }

    // An earlier run's result is replaced; a later item of the same name takes a number.
    void laterItemTakesANumberAndEarlierResultIsReplaced() {
        Bench bench;
        // The existing a.jpg is the program's own earlier result, so a.bmp replaces it without
        // using the trash; a.ico then takes "a (2).jpg" and the box lists that rename.
        bench.writeEarlierResult(bench.out(QStringLiteral("a.jpg")), Qt::green);
        bench.add(bench.picture(QStringLiteral("a.bmp"), Qt::red));
        bench.add(bench.picture(QStringLiteral("a.ico"), Qt::blue, "ICO"));
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out"));
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts().size(), 2);
        QVERIFY(bench.boxTexts()[0].endsWith(QStringLiteral("Renamed: %1 → a (2).jpg").arg(bench.in("a.ico"))));
        QCOMPARE(bench.boxTexts()[1], kDone);
        QCOMPARE(testsupport::CentreColour(bench.out(QStringLiteral("a.jpg"))), QStringLiteral("red"));
        QCOMPARE(testsupport::CentreColour(bench.out(QStringLiteral("a (2).jpg"))), QStringLiteral("blue"));
        QCOMPARE(QDir(bench.work.path() + "/out").entryList(QDir::Files), (QStringList{"a (2).jpg", "a.jpg"}));
        QCOMPARE(bench.trash.trashed(), QStringList());
    }

    void secondClickAndLateAdditionsDuringARun() {
        Bench bench;
        bench.add(bench.picture(QStringLiteral("one.bmp"), Qt::red));
        bench.add(bench.picture(QStringLiteral("two.bmp"), Qt::red));
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out"));
        const QString late = bench.picture(QStringLiteral("late.bmp"), Qt::red);
        // Both arrive while the run yields to window events at its first item.
        QTimer::singleShot(0, &bench.form, [&] {
            bench.form.PushButton2_Click();
            bench.add(late);
        });
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QCOMPARE(QDir(bench.work.path() + "/out").entryList(QDir::Files), (QStringList{"one.jpg", "two.jpg"}));
        QCOMPARE(bench.form.ListView1->topLevelItemCount(), 3);
    }

    void itemRemovedDuringARunIsReportedAndTheRunEnds() {
        Bench bench;
        bench.add(bench.picture(QStringLiteral("one.bmp"), Qt::red));
        bench.add(bench.picture(QStringLiteral("two.bmp"), Qt::red));
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out"));
        // Clearing the list mid-run yields one error box and then "Done."; the converting flag is
        // cleared afterwards.
        QTimer::singleShot(0, &bench.form, [&] { bench.form.ListView1->clear(); });
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts().size(), 2);
        QVERIFY(bench.boxTexts().first().contains(QStringLiteral("at line 116")));
        QCOMPARE(bench.boxTexts().last(), kDone);
        QVERIFY(!bench.form.IsConverting);
    }

    // The run works in a folder of its own: TEMP's own files, also under the tools' names, stay
    // as they are, and nothing of the run is left there.
    void runLeavesTempAsItWas() {
        Bench bench;
        // Files in TEMP under the tools' names must come through the run untouched: the same six
        // names remain, and each is still 14 bytes long ("not the run's\n").
        const QStringList names{"nconvert.exe", "tiffsplit.exe", "jpeg62.dll", "libtiff3.dll", "zlib1.dll", "keep.txt"};
        for (const QString& name : names)
            bench.textFile(bench.temp.path() + "/" + name, "not the run's\n");
        bench.add(bench.textFile(bench.in(QStringLiteral("notes.txt"))));
        bench.add(bench.picture(QStringLiteral("a.png"), Qt::red, "PNG"));
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out"));
        bench.form.PushButton2_Click();
        QCOMPARE(bench.boxTexts(), QStringList{kDone});
        QVERIFY(QFile::exists(bench.out(QStringLiteral("a.jpg"))));
        QStringList left = QDir(bench.temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(left, expected);
        for (const QString& name : names)
            QCOMPARE(QFile(bench.temp.path() + "/" + name).size(), qint64(14));
    }

    // A temporary folder that cannot hold the run's folder (here: a missing one) gives one box
    // naming it and why, and the run ends there, converting nothing.
    void temporaryFolderThatCannotHoldTheRun() {
        Bench bench;
        const QString temp = bench.work.path() + QStringLiteral("/temp");
        // A TEMP folder that does not exist ends the run before anything is converted, with a
        // single Application Error box that names the folder.
        qputenv("TEMP", QFile::encodeName(temp));  // put back by the bench
        bench.add(bench.picture(QStringLiteral("a.bmp"), Qt::red));
        bench.add(bench.picture(QStringLiteral("b.png"), Qt::red, "PNG"));
        bench.form.Text1->setText(bench.work.path() + QStringLiteral("/out"));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(),
                 QStringList{QStringLiteral("The temporary folder %1 does not exist\r\nin Jorvane2021/08/31.Form1.PushButton2_Click at "
                                            "line 110\r\rPlease email screenshot of this message to support@pictavor.org")
                                 .arg(temp)});
        QCOMPARE(bench.dialogs.shownBoxes.first().title, QStringLiteral("Application Error"));
        QVERIFY(QDir(bench.work.path() + "/out").isEmpty());
        QVERIFY(!bench.form.IsConverting);
        QVERIFY(!bench.form.IsBusy());
    }
};

QTEST_MAIN(TestRunDriver)
#include "test_run_driver.moc"
