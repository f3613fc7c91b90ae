// Starts the real program on an X server with an empty settings store and looks at it from the
// outside: the window's size and place on the screen, a screenshot kept as a test artefact, and
// the settings file that start-up wrote.

#include "support/test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage GrabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestProgramStartX11 : public QObject {
    Q_OBJECT

private slots:
    void firstStartOnAnEmptyStore() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
        const QString program = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(
            QStringLiteral("pictavor"));
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));

        QTemporaryDir root;
        const QString home = root.path() + QStringLiteral("/home");
        const QString config = root.path() + QStringLiteral("/config");
        const QString stubs = root.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(config) && QDir().mkpath(stubs));
        // Should the home-page draw come up, the desktop opener only writes down what it was given.
        QFile opener(stubs + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QImage before = GrabScreen();
        QProcess pictavor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("PATH"), stubs + u':' + environment.value(QStringLiteral("PATH")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        pictavor.setProcessEnvironment(environment);
        pictavor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pictavor.start(program, {});
        QVERIFY2(pictavor.waitForStarted(), qPrintable(pictavor.errorString()));

        const QString store = config + QStringLiteral("/Veskadorn.conf");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store), 30000);
        // The window, without a window manager, is its client area: 536 x 544 in the middle.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::ChangedArea(before, GrabScreen()).size(), QSize(536, 544), 30000);
        QTest::qWait(500);  // let the last paint land before the picture is kept
        const QImage after = GrabScreen();
        const QRect window = testsupport::ChangedArea(before, after);
        QCOMPARE(window.size(), QSize(536, 544));
        QVERIFY2(qAbs(window.center().x() - screen.center().x()) <= 1 &&
                     qAbs(window.center().y() - screen.center().y()) <= 1,
                 qPrintable(QStringLiteral("window at %1,%2").arg(window.x()).arg(window.y())));
        QVERIFY(after.copy(window).save(testsupport::ArtefactsDir() + QStringLiteral("/program_start.png")));

        QSettings written(store, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Pictavor/Text1")).toString(), home + QStringLiteral("/Desktop/"));
        QCOMPARE(pictavor.state(), QProcess::Running);
        pictavor.kill();
        pictavor.waitForFinished();
    }
};

QTEST_MAIN(TestProgramStartX11)
#include "test_program_start_x11.moc"
