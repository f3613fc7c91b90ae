#include "shell/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pictavor"));
    Form1 form;
    form.setWindowTitle(QStringLiteral("Pictavor"));
    form.CenterOnScreen();
    form.show();
    return app.exec();
}
