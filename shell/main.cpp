/*
 * Starts the program. Command-line names are resolved against the working folder, and the missing
 * ones go to standard error. The window is then loaded, centred and shown, and the names that
 * exist are handed to the list as a drop.
 */
#include "shell/form1.h"
#include "shell/start_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pictavor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pictavor.Pictavor"));
    const startfiles::StartFiles start =
        startfiles::FromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    for (const QString& missing : start.missing)
        std::fprintf(stderr, "pictavor: \"%s\": no such file or folder\n", qUtf8Printable(missing));

    Form1 form;
    form.Form_Load();
    form.CenterOnScreen();
    form.show();
    // Added once the window is up, so it is drawn while dropped folders are scanned.
    if (!start.paths.isEmpty()) {
        QList<QByteArray> paths;
        for (const QString& path : start.paths)
            paths << QFile::encodeName(path);
        // The queued call runs only once app.exec() starts the event loop. paths is captured by
        // value because it ends with this block, while form lives until main returns.
        QMetaObject::invokeMethod(&form, [&form, paths] { form.ListView1_OLEDragDrop(paths); }, Qt::QueuedConnection);
    }
    return app.exec();
}
