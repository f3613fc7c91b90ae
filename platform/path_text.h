#pragma once
// Path texts: folder and name parts, extensions, doubled separators. Paths use "/" as their
// only separator.

#include <QString>

namespace files {

// Folder part with its final "/"; the empty text when there is no "/".
QString GetFolderPart(const QString& path);
// The characters after the last "/"; the whole text without one.
QString GetFileNamePart(const QString& path);
// Cuts at the last "." anywhere in the text, unless that "." is the first character.
QString StripExtension(const QString& text);
// Collapses each pair "//" into "/" in one pass; a leading run of "/" becomes one "/".
QString CollapseBackslashes(const QString& path);

}  // namespace files
