// The folder picker: the real folder dialog's title, initial folder, cancel and confirm.

#include "platform/folder_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestFolderPicker : public QObject {
    Q_OBJECT

private slots:
    // The temporary folder's path is only known inside each run, hence the "<temp>" placeholder.
    void realDialog_data() {
        QTest::addColumn<QString>("initial");   // "<temp>" stands for a fresh folder
        QTest::addColumn<QString>("moveTo");    // where the user goes before confirming
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cancel") << "<temp>" << "" << false << "";
        QTest::newRow("confirm the initial folder") << "<temp>" << "" << true << "<temp>";
        // Moving the dialog to "/" before accepting must make the root the answer.
        QTest::newRow("confirm the root") << "<temp>" << "/" << true << "/";
    }
    void realDialog() {
        QFETCH(QString, initial);
        QFETCH(QString, moveTo);
        QFETCH(bool, confirm);
        QFETCH(QString, expected);
        QTemporaryDir temp;
        // canonicalPath resolves links in the temporary path so that it compares equal to the
        // dialog's absolute path.
        const QString folder = QDir(temp.path()).canonicalPath();
        initial.replace(QStringLiteral("<temp>"), folder);
        expected.replace(QStringLiteral("<temp>"), folder);

        QString seenTitle;
        QString seenFolder;
        // ShowFolderDialog blocks in the dialog's own event loop, so this zero-delay shot runs
        // once the dialog is up.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // On failure this returns only from the lambda, and the dialog is then never closed by
            // it.
            QVERIFY(dialog);
            seenTitle = dialog->windowTitle();
            seenFolder = dialog->directory().absolutePath();
            if (!moveTo.isEmpty())
                dialog->setDirectory(moveTo);
            // QFileDialog declares accept as protected, so it is called through a QDialog pointer;
            // the override still runs.
            QDialog* box = dialog;
            confirm ? box->accept() : box->reject();
        });
        const QString chosen = folders::ShowFolderDialog(nullptr, QStringLiteral("Please select folder:"), initial);
        QCOMPARE(seenTitle, QStringLiteral("Please select folder:"));
        QCOMPARE(seenFolder, folder);
        dialogs::DialogHost host;
        // The host hands back the answer from the real dialog, so BrowseForFolder is checked
        // without opening a second dialog.
        host.browseForFolder = [&](const QString&, const QString&) { return chosen; };
        QCOMPARE(folders::BrowseForFolder(host, QString(), QString()), expected);
    }
};

QTEST_MAIN(TestFolderPicker)
#include "test_folder_picker.moc"
