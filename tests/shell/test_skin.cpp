// The skin at <program folder>/x/o.cjs: absent, present, empty, broken or unreadable; and the
// default skin that the build puts beside the program.

#include "shell/form1.h"
#include "shell/skin.h"
#include "support/shell_support.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using testsupport::IsolatedSettings;
using testsupport::ScriptedDialogs;

// Each case builds a fresh program folder and isolated store, loads the form through the shared
// helper, then checks the recorded message boxes, the palettes and the window's style sheet.
class TestSkin : public QObject {
    Q_OBJECT

private slots:
    void skinFile_data() {
        QTest::addColumn<QString>("kind");      // absent, file or folder
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<bool>("skinned");      // button-face backgrounds
        QTest::addColumn<bool>("applied");      // the sheet is the window's style sheet
        QTest::addColumn<QString>("error");     // part of the one error box's text; empty: none
        QTest::newRow("absent") << "absent" << QByteArray() << false << false << "";
        QTest::newRow("style sheet") << "file" << QByteArray("QPushButton { color: #123456; }") << true << true << "";
        QTest::newRow("empty file") << "file" << QByteArray() << true << true << "";
        // Only "absent" expects the plain white background; every row where something exists at
        // the skin path, even an empty file or a folder, expects the button-face colour, while the
        // sheet is applied only when it parses.
        QTest::newRow("unclosed rule") << "file" << QByteArray("QPushButton { color: red;") << true << false
                                       << "The skin file is not a valid style sheet";
        // Bytes that are no style sheet at all must give the same parse error as a malformed rule.
        QTest::newRow("binary junk") << "file" << QByteArray("}}\x01\x02{{ :: @@", 13) << true << false
                                     << "The skin file is not a valid style sheet";
        // A folder at the skin path cannot be read as a file, so a file-access error is expected
        // instead of a parse error.
        QTest::newRow("a folder by that name") << "folder" << QByteArray() << true << false
                                               << "Path/file access error";
    }
    void skinFile() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, sheet);
        QFETCH(bool, skinned);
        QFETCH(bool, applied);
        QFETCH(QString, error);
        IsolatedSettings store;
        QTemporaryDir programFolder;
        // The form is expected to look for the skin in the x folder under the program folder given
        // to LoadForm.
        const QString skinPath = programFolder.path() + QStringLiteral("/x/o.cjs");
        if (kind == QLatin1String("file")) {
            // The x folder is made first, as opening a file for writing does not create missing
            // folders.
            QVERIFY(QDir().mkpath(programFolder.path() + QStringLiteral("/x")));
            QFile file(skinPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed when it leaves this block, so its content is on disk before the
            // form reads it.
            file.write(sheet);
        } else if (kind == QLatin1String("folder")) {
            // Making the whole path turns o.cjs itself into a folder.
            QVERIFY(QDir().mkpath(skinPath));
        }

        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder.path());

        // An empty expectation means no box at all; otherwise exactly one, so a failed skin is
        // reported once and not again by later steps.
        if (error.isEmpty()) {
            QCOMPARE(dialogs.shownBoxes.size(), 0);
        } else {
            QCOMPARE(dialogs.shownBoxes.size(), 1);
            const QString text = dialogs.shownBoxes.first().text;
            // The text must start with the error description, then CR LF and the location of the
            // failing statement in the load routine, so a change in that layout fails here.
            QVERIFY2(text.startsWith(error + QStringLiteral("\r\nin Jorvane2021/08/31.Form1.Form_Load at line 102\r")),
                     qPrintable(text));
        }
        // The window and the five frames and options share one expected background, chosen only by
        // whether something exists at the skin path.
        const QColor background = skinned ? skin::ButtonFace() : QColor(Qt::white);
        for (QWidget* item : std::initializer_list<QWidget*>{&form, form.Frame1, form.Frame2, form.Frame3,
                                                             form.Option1, form.Option2})
            QCOMPARE(item->palette().color(QPalette::Window), background);
        // The text box and the list keep their own white.
        QCOMPARE(form.Text1->palette().color(QPalette::Base), QColor(Qt::white));
        // The list view, like the text box, must keep a white base even when the skin colours the
        // frames around it.
        QCOMPARE(form.ListView1->palette().color(QPalette::Base), QColor(Qt::white));
        // An empty file gives an empty string here, so that row passes whether or not an empty
        // sheet was set.
        QCOMPARE(form.styleSheet(), applied ? QString::fromUtf8(sheet) : QString());
        // Start-up went on after the skin.
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
    }

    // Pins the exact set of widgets that get the skin background; sorting makes the check
    // independent of the order BackgroundItems returns them. The form itself is not in the set,
    // although skinFile checks its colour too.
    void backgroundItemsAreTheFramesAndOptions() {
        Form1 form;
        QStringList names;
        for (QWidget* item : skin::BackgroundItems(&form))
            names << item->objectName();
        names.sort();
        QCOMPARE(names, (QStringList{"Frame1", "Frame2", "Frame3", "Option1", "Option2"}));
    }

    // The shipped skin must exist where SkinPath puts it for the real program folder, mention
    // QPushButton, parse, and load with no box.
    void defaultSkinBesideTheProgram() {
        // The build copies the default skin beside the program, one folder above the tests.
        const QString programFolder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
        QFile file(skin::SkinPath(programFolder));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString sheet = QString::fromUtf8(file.readAll());
        QVERIFY(sheet.contains(QStringLiteral("QPushButton")));
        skin::CheckStyleSheet(sheet);  // raises when Qt cannot parse it
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, programFolder);
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        // The window's sheet must equal the file's text exactly, so loading applies it unchanged.
        QCOMPARE(form.styleSheet(), sheet);
    }
};

QTEST_MAIN(TestSkin)
#include "test_skin.moc"
