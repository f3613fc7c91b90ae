#pragma once
// The list's drag pointer: the cursor file "drag.ico" in the program's folder.

#include <QCursor>
#include <QString>

namespace dragpointer {

// The pointer held in an icon or cursor file, with a cursor file's hot spot (kept inside the
// image); an icon points with its top left corner. When the file is missing or unreadable, the
// standard drag-and-move pointer.
QCursor Load(const QString& path);

}  // namespace dragpointer
