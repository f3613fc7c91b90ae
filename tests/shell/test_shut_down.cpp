// Closing the window ends the program at once: when idle, and in the middle of a run that keeps
// yielding to the window's events. Each case runs in a child process of this test.

#include "shell/form1.h"
#include "support/shell_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// Child mode: shows the window, closes it from the event loop and reports on stdout if the
// program is still running afterwards.
// The child ends without cleaning up, so its store and program folder live in the parent's
// temporary folder.
int RunChild(const QString& mode, const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    testsupport::ScriptedDialogs dialogs;
    Form1 form;
    testsupport::LoadForm(form, dialogs, folder);
    form.show();
    QTimer::singleShot(0, &form, [&] { form.close(); });
    if (mode == QLatin1String("idle")) {
        QApplication::exec();
        std::puts("still running after the event loop");
        return 3;
    }
    // A run: the hourglass is on and the work yields to the window between its steps.
    form.IsConverting = true;
    form.SetHourglass();
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    std::puts("still running after the run");
    return 4;
}

}  // namespace

class TestShutDown : public QObject {
    Q_OBJECT

private slots:
    void closingEndsTheProgram_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("idle") << "idle";
        QTest::newRow("during a run") << "run";
    }
    void closingEndsTheProgram() {
        QFETCH(QString, mode);
        QTemporaryDir folder;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, folder.path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--child"))
        return RunChild(args.value(2), args.value(3));
    TestShutDown test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shut_down.moc"
