// Drives the real window on an X server: shows it centred, converts a few pictures through
// "Start Converting" and keeps a screenshot in the test artefacts.

#include "platform/progress_bar.h"
#include "shell/form1.h"
#include "support/shell_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class TestMainWindowX11 : public QObject {
    Q_OBJECT

private slots:
    void showsCentredAndConverts() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
        testsupport::IsolatedTemp temp;
        testsupport::IsolatedSettings store;  // the folder box stores what it is given
        QTemporaryDir work;
        testsupport::ScriptedDialogs dialogs;
        Form1 form;
        form.Dialogs = dialogs.Host();
        form.setWindowTitle(QStringLiteral("Pictavor"));
        for (const QString& name : {QStringLiteral("sunset.bmp"), QStringLiteral("harbour.bmp")}) {
            const QString path = work.path() + "/" + name;
            QVERIFY(testsupport::MakeTestPicture(320, 240).save(path, "BMP"));
            new QTreeWidgetItem(form.ListView1, QStringList{path});
        }
        form.Text1->setText(work.path() + "/");

        form.CenterOnScreen();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        QVERIFY(qAbs(form.frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(form.frameGeometry().center().y() - available.center().y()) <= 1);
        QCOMPARE(form.size(), QSize(536, 544));

        // The screenshot is taken while the "Done." box would be up, with the run's state shown.
        QPixmap shot;
        form.Dialogs.messageBox = [&](const dialogs::MessageBoxRequest& box) {
            dialogs.shownBoxes << box;
            shot = form.grab();
            return dialogs::Answer::Ok;
        };
        QTest::mouseClick(form.PushButton2, Qt::LeftButton);
        QTRY_COMPARE(dialogs.shownBoxes.size(), 1);
        QCOMPARE(dialogs.shownBoxes.first().text, QStringLiteral("Done."));
        QVERIFY(QFile::exists(work.path() + "/sunset.jpg"));
        QVERIFY(QFile::exists(work.path() + "/harbour.jpg"));
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(testsupport::ArtefactsDir() + "/main_window_after_run.png"));
        QVERIFY(form.grab().save(testsupport::ArtefactsDir() + "/main_window.png"));
    }
};

QTEST_MAIN(TestMainWindowX11)
#include "test_main_window_x11.moc"
