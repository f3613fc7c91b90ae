#include "platform/folder_picker.h"

#include <QDir>
#include <QFileDialog>

namespace folders {

namespace {

// A confirmed path in its plain form: native separators, no final "/" except for the root.
QString PlainFolderPath(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    return clean.isEmpty() ? QString() : clean;
}

}  // namespace

QString BrowseForFolder(const dialogs::DialogHost& host, const QString& title,
                        const QString& initialFolder) {
    if (!host.browseForFolder)
        return QString();
    return PlainFolderPath(host.browseForFolder(title, initialFolder));
}

QString ShowFolderDialog(QWidget* owner, const QString& title, const QString& initialFolder) {
    return QFileDialog::getExistingDirectory(owner, title, initialFolder,
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace folders
