// Output options: option clicks, the folder text box, the quality slider and the browse button,
// each stored the moment it changes.

#include "picture/error_record.h"
#include "shell/form1.h"
#include "support/shell_support.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using testsupport::IsolatedSettings;
using testsupport::ScriptedDialogs;

namespace {

// One record per picker call, keeping the arguments the window passed so a test can check the
// title and the folder the picker starts in.
struct BrowseCall {
    QString title;
    QString initialFolder;
};

}  // namespace

class TestOutputOptions : public QObject {
    Q_OBJECT

private:
    // One temporary folder, created with the test object, is the program folder handed to LoadForm
    // by every test here.
    QTemporaryDir programFolder;

private slots:
    void optionClicksWriteBothKeysAndEnableTheFolderBox() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.show();
        // The text is set after loading, so whatever the load restored from settings does not
        // affect the checks below.
        form.Text1->setText(QStringLiteral("/data/out/"));

        // Choosing Option2 must write both keys as the strings "True" and "False", not just the
        // clicked one, and disable both the folder box and its browse button.
        QTest::mouseClick(form.Option2, Qt::LeftButton);
        QVERIFY(form.Option2->isChecked());
        QVERIFY(!form.Option1->isChecked());
        QCOMPARE(store.Stored(QStringLiteral("Option1")), QStringLiteral("False"));
        QCOMPARE(store.Stored(QStringLiteral("Option2")), QStringLiteral("True"));
        QVERIFY(!form.Text1->isEnabled());
        QVERIFY(!form.PushButton6->isEnabled());
        QCOMPARE(form.Text1->text(), QStringLiteral("/data/out/"));  // kept while disabled

        // Switching back flips both stored keys and re-enables the box and button with the earlier
        // text still in place.
        QTest::mouseClick(form.Option1, Qt::LeftButton);
        QCOMPARE(store.Stored(QStringLiteral("Option1")), QStringLiteral("True"));
        QCOMPARE(store.Stored(QStringLiteral("Option2")), QStringLiteral("False"));
        QVERIFY(form.Text1->isEnabled());
        QVERIFY(form.PushButton6->isEnabled());
        QCOMPARE(form.Text1->text(), QStringLiteral("/data/out/"));
    }

    // Both keys stored as "False" load a form with neither option checked; one click must still
    // check Option1, enable Frame2 and write both keys.
    void clickFromNeitherSelected() {
        IsolatedSettings store;
        store.Store(QStringLiteral("Option1"), QStringLiteral("False"));
        store.Store(QStringLiteral("Option2"), QStringLiteral("False"));
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.show();
        QTest::mouseClick(form.Option1, Qt::LeftButton);
        QVERIFY(form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        QVERIFY(form.Frame2->isEnabled());
        QCOMPARE(store.Stored(QStringLiteral("Option1")), QStringLiteral("True"));
        QCOMPARE(store.Stored(QStringLiteral("Option2")), QStringLiteral("False"));
    }

    void typingStoresEveryKeystroke() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.show();
        // Clearing before connecting keeps the clear's own textChanged out of the recorded list,
        // so it holds exactly one entry per typed key.
        form.Text1->clear();
        QStringList stored;
        connect(form.Text1, &QLineEdit::textChanged, &form,
                [&] { stored << store.Stored(QStringLiteral("Text1")); });
        QTest::keyClicks(form.Text1, QStringLiteral("/out"));
        // The window's own handler ran first, so each keystroke's text was already stored.
        QCOMPARE(stored, (QStringList{"/", "/o", "/ou", "/out"}));
        QCOMPARE(store.Stored(QStringLiteral("Text1")), QStringLiteral("/out"));  // no "/" added
        // setText also fires textChanged, and the text is stored exactly as given, spaces and
        // question mark included, with no check that it names a folder.
        form.Text1->setText(QStringLiteral("  not a folder? "));
        QCOMPARE(store.Stored(QStringLiteral("Text1")), QStringLiteral("  not a folder? "));
    }

    // The rows cover both ends of the slider and a middle value; none equals the loaded 85, so
    // each setValue below emits a change.
    void sliderShowsAndStoresItsValue_data() {
        QTest::addColumn<int>("value");
        QTest::newRow("highest") << 100;
        QTest::newRow("lowest") << 1;
        QTest::newRow("middle") << 50;
    }
    void sliderShowsAndStoresItsValue() {
        QFETCH(int, value);
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        // No show is needed: a value set in code emits valueChanged like a drag does, and that
        // both retitles Frame3 and stores the value.
        form.Slider1->setValue(value);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: %1%").arg(value));
        QCOMPARE(store.Stored(QStringLiteral("Slider1")), QString::number(value));
    }

    // Starting from the loaded 85, Right moves one step to 86 and PageUp a page of five to 91,
    // each stored at once.
    void sliderKeysStepByOneAndFive() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.show();
        form.Slider1->setFocus();
        QTest::keyClick(form.Slider1, Qt::Key_Right);
        QCOMPARE(store.Stored(QStringLiteral("Slider1")), QStringLiteral("86"));
        QTest::keyClick(form.Slider1, Qt::Key_PageUp);
        QCOMPARE(store.Stored(QStringLiteral("Slider1")), QStringLiteral("91"));
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 91%"));
    }

    void browse_data() {
        QTest::addColumn<QString>("chosen");       // the picker's answer; empty: cancel
        QTest::addColumn<QString>("lastFolderDot");
        QTest::addColumn<QString>("text");
        // Cancel (an empty answer) leaves the stored folder at "/before" and the text at
        // "/typed/".
        QTest::newRow("cancel") << "" << "/before" << "/typed/";
        // A chosen folder is stored as given, and the box gets it with one "/" appended.
        QTest::newRow("folder") << "/home/ann/Photos" << "/home/ann/Photos" << "/home/ann/Photos/";
        // The root stays "/" in both places, with no second separator.
        QTest::newRow("root") << "/" << "/" << "/";
        // A final "/" is trimmed before storing, so the box still ends with exactly one.
        QTest::newRow("final separator trimmed") << "/home/ann/Photos/" << "/home/ann/Photos"
                                                 << "/home/ann/Photos/";
    }
    void browse() {
        QFETCH(QString, chosen);
        QFETCH(QString, lastFolderDot);
        QFETCH(QString, text);
        IsolatedSettings store;
        // Seeding LastFolderDot gives the picker a known folder to start in, and gives the cancel
        // row a value that must survive.
        store.Store(QStringLiteral("LastFolderDot"), QStringLiteral("/before"));
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.Text1->setText(QStringLiteral("/typed/"));
        QList<BrowseCall> calls;
        // The picker hook is replaced after LoadForm, so the load's own setup of the dialogs
        // cannot overwrite it.
        form.Dialogs.browseForFolder = [&](const QString& title, const QString& initial) {
            calls << BrowseCall{title, initial};
            return chosen;
        };
        form.PushButton6->click();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().title, QStringLiteral("Please select folder:"));
        QCOMPARE(calls.first().initialFolder, QStringLiteral("/before"));
        QCOMPARE(store.Stored(QStringLiteral("LastFolderDot")), lastFolderDot);
        QCOMPARE(form.Text1->text(), text);
        // In the cancel row this "/typed/" value was stored by the setText above, not by the
        // browse.
        QCOMPARE(store.Stored(QStringLiteral("Text1")), text);
        QCOMPARE(dialogs.shownBoxes.size(), 0);
    }

    // With nothing stored, the first picker starts from an empty folder; its answer "/media/card"
    // becomes the next start even though the box was edited by hand in between, and the second
    // answer, empty, is a cancel that leaves the hand-edited text.
    void nextBrowseStartsWhereTheLastEnded() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        QStringList initialFolders;
        QStringList answers{QStringLiteral("/media/card"), QString()};
        form.Dialogs.browseForFolder = [&](const QString&, const QString& initial) {
            initialFolders << initial;
            return answers.takeFirst();
        };
        form.PushButton6->click();
        form.Text1->setText(QStringLiteral("/edited/by/hand/"));
        form.PushButton6->click();
        QCOMPARE(initialFolders, (QStringList{QString(), QStringLiteral("/media/card")}));
        QCOMPARE(form.Text1->text(), QStringLiteral("/edited/by/hand/"));
    }

    void pickerFailureIsReportedAndChangesNothing() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());
        form.Text1->setText(QStringLiteral("/kept/"));
        // The hook raises an out-of-memory error instead of answering, to check that the click
        // handler catches it and reports it in a message box.
        form.Dialogs.browseForFolder = [](const QString&, const QString&) -> QString {
            errors::Raise(errors::OutOfMemory);
        };
        form.PushButton6->click();
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        // The report names the handler and the place the error was met.
        QVERIFY(dialogs.shownBoxes.first().text.contains(
            QStringLiteral("in Jorvane2021/08/31.Form1.PushButton6_Click at line 100\r")));
        QCOMPARE(form.Text1->text(), QStringLiteral("/kept/"));
        // The failed pick must not create the LastFolderDot key at all.
        QVERIFY(!store.Contains(QStringLiteral("LastFolderDot")));
    }
};

QTEST_MAIN(TestOutputOptions)
#include "test_output_options.moc"
