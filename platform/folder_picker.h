#pragma once
// The folder-browse dialog: a title line above the folder tree, opened at an initial folder.

#include "platform/dialogs.h"

#include <QString>

class QWidget;

namespace folders {

// Shows the folder dialog through host and returns the confirmed folder, or the empty text when
// the user cancels. The path comes back as the file system names it: the root is "/", any other
// folder has no final "/".
QString BrowseForFolder(const dialogs::DialogHost& host, const QString& title,
                        const QString& initialFolder);

// The real dialog over owner (QFileDialog, folders only); the empty text on cancel.
QString ShowFolderDialog(QWidget* owner, const QString& title, const QString& initialFolder);

}  // namespace folders
