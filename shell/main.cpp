#include "shell/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pictavor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pictavor"));
    Form1 form;
    form.Form_Load();
    form.CenterOnScreen();
    form.show();
    return app.exec();
}
