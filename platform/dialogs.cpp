/*
 * Builds the DialogHost that shows real Qt dialogs, plus the MsgBox shortcut that sends a request
 * through any host's messageBox. Each of the host's functions captures the owner in a QPointer, so
 * a dialog opened after the owner is gone gets a null parent instead of a dangling one.
 */
#include "platform/dialogs.h"

#include "platform/folder_picker.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

namespace dialogs {

namespace {

// "Name (*.a;*.b)|*.a;*.b|" becomes Qt's "Name (*.a *.b)" entries, one per pair.
QString QtFilter(const QString& filter) {
    // Parts alternate name and patterns; the trailing "|" leaves an unpaired last part that the
    // loop bound ignores. "Pictures (*.bmp;*.wmf)|*.bmp;*.wmf|" becomes "Pictures (*.bmp *.wmf)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The description's own bracketed patterns are dropped and rebuilt from the pattern part,
        // with ";" turned into the spaces Qt expects.
        entries << QStringLiteral("%1 (%2)").arg(parts[i].section(QLatin1Char('('), 0, 0).trimmed(), patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace

DialogHost RealDialogs(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    DialogHost host;
    host.messageBox = [parent](const MessageBoxRequest& request) {
        QMessageBox box(parent);
        box.setWindowTitle(request.title);
        box.setText(request.text);
        // Icon::None, and any value other than the two named, shows no icon.
        box.setIcon(request.icon == Icon::Exclamation ? QMessageBox::Warning
                    : request.icon == Icon::Question  ? QMessageBox::Question
                                                      : QMessageBox::NoIcon);
        if (request.buttons == Buttons::YesNo)
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        else
            box.setStandardButtons(QMessageBox::Ok);
        // exec blocks in a local event loop until the box closes; any result other than Yes or No
        // counts as Ok.
        const int result = box.exec();
        if (result == QMessageBox::Yes)
            return Answer::Yes;
        if (result == QMessageBox::No)
            return Answer::No;
        return Answer::Ok;
    };
    host.inputBox = [parent](const InputBoxRequest& request) {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, request.title, request.prompt,
                                                     QLineEdit::Normal, request.defaultAnswer, &ok);
        // Cancel and an empty typed answer look the same to the caller.
        return ok ? answer : QString();
    };
    host.openFiles = [parent](const OpenFilesRequest& request) {
        return QFileDialog::getOpenFileNames(parent, request.title, request.initialName,
                                             QtFilter(request.filter));
    };
    host.browseForFolder = [parent](const QString& title, const QString& initialFolder) {
        return folders::ShowFolderDialog(parent, title, initialFolder);
    };
    // Needs no parent, so it captures nothing.
    host.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return host;
}

Answer MsgBox(const DialogHost& host, const QString& text, const QString& title, Buttons buttons,
              Icon icon) {
    return host.messageBox(MessageBoxRequest{text, title, buttons, icon});
}

}  // namespace dialogs
