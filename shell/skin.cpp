#include "shell/skin.h"

#include "picture/error_record.h"
#include "platform/file_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QWidget>

namespace skin {

namespace {

// Set only for the duration of one CheckStyleSheet call: Qt reports a sheet that it cannot parse
// only as a warning, and a message handler is a plain function, so it reaches the flag here.
bool* parseFailed = nullptr;
QtMessageHandler previousHandler = nullptr;

void ParseWarningHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (parseFailed && type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse")))
        *parseFailed = true;
    else if (previousHandler)
        previousHandler(type, context, message);
}

bool IsBackgroundItem(const QWidget* widget) {
    if (qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
        qobject_cast<const QGroupBox*>(widget))
        return true;
    // A plain frame; lists, text views and labels are frames by descent only. (The window's one
    // QLabel, Creator, stands in for a picture box, which keeps its own background.)
    return widget->metaObject() == &QFrame::staticMetaObject;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

QString SkinPath(const QString& programFolder) { return programFolder + QStringLiteral("/x/o.cjs"); }

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

QList<QWidget*> BackgroundItems(QWidget* window) {
    QList<QWidget*> items;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (IsBackgroundItem(widget))
            items << widget;
    return items;
}

void CheckStyleSheet(const QString& sheet) {
    bool failed = false;
    {
        QWidget probe;
        parseFailed = &failed;
        previousHandler = qInstallMessageHandler(ParseWarningHandler);
        probe.setStyleSheet(sheet);
        probe.ensurePolished();
        qInstallMessageHandler(previousHandler);
        parseFailed = nullptr;
        previousHandler = nullptr;
    }
    if (failed)
        errors::Raise(errors::InvalidProcedureCall,
                      QStringLiteral("The skin file is not a valid style sheet"));
}

bool ApplySkin(QWidget* window, const QString& programFolder) {
    const QString path = SkinPath(programFolder);
    if (!files::FileExists(path))
        return false;
    const QColor face = ButtonFace();
    SetBackground(window, face);
    for (QWidget* item : BackgroundItems(window))
        SetBackground(item, face);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        errors::Raise(errors::PathFileAccessError);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        errors::Raise(errors::PathFileAccessError);
    const QString sheet = QString::fromUtf8(bytes);
    CheckStyleSheet(sheet);
    window->setStyleSheet(sheet);
    return true;
}

}  // namespace skin
