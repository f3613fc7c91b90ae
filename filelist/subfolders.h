#pragma once
// The subfolders of one folder, as the folder scan needs them: raw names (for the name
// safety test), whether each is a symbolic link, and how the listing ended.

#include "platform/file_pattern.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace folderscan {

struct Subfolder {
    QString name;
    QByteArray rawName;  // the name's bytes as the file system holds them
    bool isLink = false;
};

struct SubfolderListing {
    // The subfolders read, in case-insensitive name order (as ListFilesByPattern orders files).
    QList<Subfolder> subfolders;
    // 0 when the whole folder was read; else the error that ended the listing (70 permission
    // denied, 76 path not found, 75 any other failure). Subfolders read before it are kept.
    int error = 0;
};

// The entries of folder that are folders or links to folders; "." and ".." are not listed.
// With otherEntries, the folder's remaining entries are recorded there as well (incomplete when
// the listing ends in an error).
SubfolderListing ListSubfolders(const QString& folder, files::FolderEntries* otherEntries = nullptr);

}  // namespace folderscan
