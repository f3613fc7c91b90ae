#pragma once
// Every modal dialog, message box, input box, folder picker and desktop open goes through one
// DialogHost. The window holds the real one; tests replace its functions to script answers
// and to record what was shown.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace dialogs {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Exclamation, Question };
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultAnswer;
};

struct OpenFilesRequest {
    QString title;
    QString filter;  // "Description (*.a;*.b)|*.a;*.b|" as the file dialog's filter text
    QString initialName;
};

struct DialogHost {
    std::function<Answer(const MessageBoxRequest&)> messageBox;
    // The typed answer; the empty text on Cancel.
    std::function<QString(const InputBoxRequest&)> inputBox;
    // The chosen files in the order the dialog gives them; empty on Cancel.
    std::function<QStringList(const OpenFilesRequest&)> openFiles;
    // The confirmed folder; the empty text on Cancel.
    std::function<QString(const QString& title, const QString& initialFolder)> browseForFolder;
    // Hands a file, folder or web address to the desktop's opener; false when nothing took it.
    std::function<bool(const QUrl&)> openUrl;
};

// The host that shows real Qt dialogs over owner.
DialogHost RealDialogs(QWidget* owner);

// A plain message box: the given buttons and icon, titled title.
Answer MsgBox(const DialogHost& host, const QString& text, const QString& title,
              Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

}  // namespace dialogs
