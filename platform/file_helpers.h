#pragma once
// What a path names: existence, type and attributes; the short path and the desktop folder.
// "Quiet" operations absorb every failure; the others raise an errors::ErrorRecord.

#include <QString>

class QTreeWidget;

namespace files {

// Attribute word bits of GetAttributes.
enum Attribute : int {
    AttrHidden = 2,      // the name begins with "."
    AttrSystem = 4,      // never set on Linux
    AttrDirectory = 16,
    AttrArchive = 32,    // a regular file
    AttrAlias = 1024,    // a symbolic link
};

// Quiet. True when the path's modification time can be read.
bool FileExists(const QString& path);
// Quiet. True when the path names an existing regular file (never a folder or a pattern).
bool IsExistingFile(const QString& path);
// Quiet. True when the path is a directory.
bool IsFolder(const QString& path);

// The attribute word of a path (see Attribute); a link carries its target's type as well.
// Raises 53 when the path does not exist.
int GetAttributes(const QString& path);

// True when some top-level item's text (column 0) equals text exactly (case-sensitive).
// False for no list.
bool ListContains(const QTreeWidget* list, const QString& text);

// Quiet. Linux has no short names: the path itself when it exists, else the empty text.
QString GetShortPath(const QString& path);

// The user's desktop folder with "/" appended. Raises 5 when there is none.
QString GetDesktopFolder();

}  // namespace files
