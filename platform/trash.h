#pragma once
// The desktop trash (the freedesktop.org trash of the file's mount, as QFile::moveToTrash
// finds it).

#include <QString>

namespace trash {

// Moves the file at path to the desktop trash. Raises 75 "Cannot move <path> to the trash:
// <reason>" when the trash cannot take it; the file is then where it was.
void MoveToTrash(const QString& path);

}  // namespace trash
