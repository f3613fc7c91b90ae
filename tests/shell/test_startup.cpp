// Start-up of the main window: the first start with an empty store, a second start that
// restores the options, stored values that cannot be converted, the home-page draw, the
// sample-file record and the application title.

#include "filelist/sample_scramble.h"
#include "filelist/tree_fixture.h"
#include "platform/file_helpers.h"
#include "shell/app_title.h"
#include "shell/form1.h"
#include "shell/home_page.h"
#include "support/shell_support.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

using testsupport::IsolatedSettings;
using testsupport::ScriptedDialogs;

// Every case uses an isolated store and ScriptedDialogs, which record message boxes and opened
// pages instead of showing them, and loads a fresh Form1.
class TestStartup : public QObject {
    Q_OBJECT

private:
    // Made once for the test object and never written to, so every case that uses it sees the same
    // empty program folder.
    QTemporaryDir programFolder;  // no skin, no hand pointer

private slots:
    // On an empty store start-up must raise no box and open no page, set title, icon and list
    // header, and take the desktop folder as output folder with quality 85.
    void firstStartWithAnEmptyStore() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());

        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QCOMPARE(dialogs.openedUrls.size(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Pictavor"));
        QCOMPARE(form.AppTitle, QStringLiteral("Pictavor"));
        QVERIFY(!form.windowIcon().pixmap(64, 64).isNull());
        QCOMPARE(form.ListView1->columnCount(), 1);
        QCOMPARE(form.ListView1->headerItem()->text(0), QStringLiteral("Image File(s)"));
        // Integer division: 7000 / 15 is 466, so the column width is compared in whole pixels.
        QCOMPARE(form.ListView1->columnWidth(0), 7000 / 15);

        const QString desktop = files::GetDesktopFolder();
        QVERIFY(desktop.endsWith(u'/'));
        QCOMPARE(form.Text1->text(), desktop);
        // Text1 is the only value a first start puts in the store; the loop below checks that the
        // options, the quality and LastFolderDot stay absent.
        QCOMPARE(store.Stored(QStringLiteral("Text1")), desktop);  // written by the restore itself
        QVERIFY(form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        QVERIFY(form.Frame2->isEnabled());
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
        // Without "HAND-M.CUR" no pointer image is loaded, and that is no error.
        QVERIFY(form.HandPointerImage.isNull());
        for (const char* key : {"Option1", "Option2", "Slider1", "LastFolderDot"})
            QVERIFY2(!store.Contains(QString::fromLatin1(key)), key);
    }

    // The first form lives in an inner block and is destroyed before the second is loaded, so
    // whatever the first wrote to the store by then is what the second must restore.
    void secondStartRestoresWhatTheFirstLeft() {
        IsolatedSettings store;
        {
            ScriptedDialogs dialogs;
            Form1 first;
            testsupport::LoadForm(first, dialogs, programFolder.path());
            first.show();
            // A real mouse click rather than setChecked, so the option's click handling runs; the
            // form is shown first so the click reaches the button.
            QTest::mouseClick(first.Option2, Qt::LeftButton);
            first.Text1->setText(QStringLiteral("/srv/out/"));
            first.Slider1->setValue(42);
        }
        ScriptedDialogs dialogs;
        Form1 second;
        testsupport::LoadForm(second, dialogs, programFolder.path());
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QVERIFY(!second.Option1->isChecked());
        QVERIFY(second.Option2->isChecked());
        // Choosing Option2 disables Frame2, and that state must come back from the store alone.
        QVERIFY(!second.Frame2->isEnabled());
        QCOMPARE(second.Text1->text(), QStringLiteral("/srv/out/"));
        QCOMPARE(second.Slider1->value(), 42);
        QCOMPARE(second.Frame3->title(), QStringLiteral("Output JPG image quality: 42%"));
        QCOMPARE(second.ListView1->columnCount(), 1);
    }

    // Stored options are text: "True" and "-1" count as set, "False" and "0" as not set. When both
    // are set, Option2 ends up selected; when neither is, no option is selected.
    void storedOptions_data() {
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::addColumn<bool>("selected1");
        QTest::addColumn<bool>("selected2");
        QTest::newRow("folder of the original") << "False" << "True" << false << true;
        QTest::newRow("neither") << "False" << "False" << false << false;
        QTest::newRow("one folder") << "True" << "False" << true << false;
        QTest::newRow("numbers") << "0" << "-1" << false << true;
        QTest::newRow("both, the second wins") << "True" << "True" << false << true;
    }
    void storedOptions() {
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        QFETCH(bool, selected1);
        QFETCH(bool, selected2);
        IsolatedSettings store;
        store.Store(QStringLiteral("Option1"), option1);
        store.Store(QStringLiteral("Option2"), option2);
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QCOMPARE(form.Option1->isChecked(), selected1);
        QCOMPARE(form.Option2->isChecked(), selected2);
        // Frame2, Text1 and PushButton6 follow Option1 alone, so with neither option selected all
        // three are disabled.
        QCOMPARE(form.Frame2->isEnabled(), selected1);
        QCOMPARE(form.Text1->isEnabled(), selected1);
        QCOMPARE(form.PushButton6->isEnabled(), selected1);
    }

    // Each bad value must raise exactly one "Application Error" box naming the statement that
    // failed, while the form keeps its designed defaults. For the quality, a value outside 1 to
    // 100 or not a whole number counts as unconvertible; for the options, a word that is not a
    // truth value or an empty string does.
    void unconvertibleValueGivesOneBoxAndKeepsTheDesign_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("line");
        QTest::newRow("quality not a number") << "Slider1" << "abc" << 148;
        QTest::newRow("quality 0") << "Slider1" << "0" << 148;
        QTest::newRow("quality 101") << "Slider1" << "101" << 148;
        QTest::newRow("quality fraction") << "Slider1" << "85.5" << 148;
        QTest::newRow("option1 a word") << "Option1" << "maybe" << 138;
        QTest::newRow("option2 empty") << "Option2" << "" << 140;
    }
    void unconvertibleValueGivesOneBoxAndKeepsTheDesign() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, line);
        IsolatedSettings store;
        // A valid quality is stored first so that only the row's key is bad; the quality rows then
        // overwrite it with their bad value.
        store.Store(QStringLiteral("Slider1"), QStringLiteral("85"));
        store.Store(key, value);
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest box = dialogs.shownBoxes.first();
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, dialogs::Icon::Exclamation);
        // Where the failure is reported depends on which key failed; the row supplies that
        // position.
        QVERIFY2(box.text.contains(QStringLiteral("in Jorvane2021/08/31.Form1.Form_Load at line %1\r\r").arg(line)),
                 qPrintable(box.text));
        // The failed statement had no effect; the steps after it ran.
        QVERIFY(form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        QVERIFY(form.Frame2->isEnabled());
        // The stored quality before the bad value was also 85, so this shows the bad value was not
        // applied and the default stayed.
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
        QCOMPARE(store.Stored(key), value);  // a failed read writes nothing back
    }

    // DrawNumber maps a uniform value in [0, 1) to a number from 1 to 100, for instance 0.06 times
    // 100 is 6, giving 7. The rows bracket 7, the only number that opens the home page: 0.06 and
    // just under 0.07 give 7, while 0.07 gives 8.
    void homePageDraw_data() {
        QTest::addColumn<double>("uniform");
        QTest::addColumn<int>("number");
        QTest::newRow("lowest") << 0.0 << 1;
        QTest::newRow("seven from below") << 0.06 << 7;
        QTest::newRow("seven to the top") << 0.0699999 << 7;
        QTest::newRow("eight") << 0.07 << 8;
        QTest::newRow("highest") << 0.9999999 << 100;
    }
    void homePageDraw() {
        QFETCH(double, uniform);
        QFETCH(int, number);
        QCOMPARE(homepage::DrawNumber(uniform), number);
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        // The extra argument passes the row's uniform value to start-up's draw, so the page check
        // follows the number checked above.
        testsupport::LoadForm(form, dialogs, programFolder.path(), uniform);
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QCOMPARE(dialogs.openedUrls,
                 number == 7 ? QStringList{QStringLiteral("https://pictavor.org/")} : QStringList());
    }

    // Builds the form by hand instead of through LoadForm to put in an opener that fails; 0.065
    // draws 7 (6.5 rounds down to 6, plus one), so opening is tried.
    void homePageThatCannotBeOpenedIsReportedAndStartUpGoesOn() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        form.Dialogs = dialogs.Host();
        form.Dialogs.openUrl = [](const QUrl&) { return false; };
        form.ProgramFolder = programFolder.path();
        form.RandomSource = [] { return 0.065; };
        form.Form_Load();
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        // Exactly one box reports the failed open, and the quality title below shows that the
        // steps after it still ran.
        QVERIFY(dialogs.shownBoxes.first().text.contains(QStringLiteral(" at line 108\r")));
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
    }

    // A Snapshot value made by scrambling a different samples path with samples::kKeyWord must
    // stay unchanged, even though the Samples folder now holds another file.
    void storedSampleListIsKept() {
        IsolatedSettings store;
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.path() + QStringLiteral("/Samples")));
        QFile sample(program.path() + QStringLiteral("/Samples/new.png"));
        QVERIFY(sample.open(QIODevice::WriteOnly));
        const QString kept = samples::ScrambleText(QStringLiteral("/elsewhere/Samples/old.png"),
                                                   QString::fromLatin1(samples::kKeyWord));
        store.Store(QStringLiteral("Snapshot"), kept);
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, program.path());
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QCOMPARE(store.Stored(QStringLiteral("Snapshot")), kept);
    }

    // With Samples at mode 0 and the load run as an ordinary user, the folder cannot be read; each
    // recording step reports one box, in order, and nothing is stored under Snapshot.
    void unreadableSamplesFolderIsReportedAtBothRecordingSteps() {
        treefixture::Tree program;
        // The test needs the permission check to apply, which it cannot when the temporary tree is
        // out of reach without privileges.
        if (!treefixture::ReachableUnprivileged(program.root))
            QSKIP("the temporary folder cannot be reached as an ordinary user");
        program.Folder(QStringLiteral("Samples"));
        program.Chmod(QStringLiteral("Samples"), 0);
        IsolatedSettings store;
        // The store stays writable while file access is checked as for an ordinary user.
        QVERIFY(::chmod(QFile::encodeName(store.dir.path()).constData(), 0777) == 0);
        ScriptedDialogs dialogs;
        Form1 form;
        {
            // The scope limits ordinary-user access to the load itself, so the checks below run
            // with the test's own rights.
            treefixture::Unprivileged asUser;
            testsupport::LoadForm(form, dialogs, program.root);
        }
        QCOMPARE(dialogs.shownBoxes.size(), 2);
        // Positions named by the first and second box, in the order the two steps run.
        const int lines[] = {110, 130};
        for (int i = 0; i < 2; ++i) {
            const dialogs::MessageBoxRequest& box = dialogs.shownBoxes[i];
            QCOMPARE(box.title, QStringLiteral("Application Error"));
            const QString where = QStringLiteral("in Jorvane2021/08/31.Form1.Form_Load at line %1\r").arg(lines[i]);
            QVERIFY2(box.text.contains(where), qPrintable(box.text));
        }
        QCOMPARE(store.Stored(QStringLiteral("Snapshot")), QString());
        // Start-up went on after both.
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
    }

    // Clicking PushButton7 must show the formats under the application title, with only an OK
    // button and no icon.
    void helpBoxShowsTheFormatsUnderTheApplicationTitle() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.PushButton7->click();
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest box = dialogs.shownBoxes.first();
        QCOMPARE(box.text, QStringLiteral("This software supports PNG, BMP, TIF, TIFF, GIF, ICO, NEF and WMF image "
                                          "file formats."));
        QCOMPARE(box.title, form.AppTitle);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        QCOMPARE(box.icon, dialogs::Icon::None);
    }

    // A one-word name is kept; otherwise the last word goes, and a long name is cut near 40
    // characters at a word break. "Batch JPEG Converter for Many Image File" is exactly 40
    // characters and is kept whole when a blank follows it, while the longer "Files" in the row
    // above is dropped. A blank at the very start is not treated as a word break.
    void applicationTitle_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("title");
        QTest::newRow("one word") << "Pictavor" << "Pictavor";
        QTest::newRow("last word goes") << "Pictavor Image Converter" << "Pictavor Image";
        QTest::newRow("cut to 40") << "Batch JPEG Converter for Many Image Files Made Simple"
                                   << "Batch JPEG Converter for Many Image";
        QTest::newRow("exactly 40 left") << "Batch JPEG Converter for Many Image File Extra"
                                         << "Batch JPEG Converter for Many Image File";
        QTest::newRow("leading blank") << " Pictavor" << " Pictavor";
    }
    void applicationTitle() {
        QFETCH(QString, product);
        QFETCH(QString, title);
        QCOMPARE(apptitle::Shorten(product), title);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
