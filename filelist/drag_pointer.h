#pragma once
// The list's drag pointer: the cursor file "drag.ico" beside the program.

#include <QCursor>
#include <QString>

namespace dragpointer {

// "drag.ico" in the program's own folder.
QString DefaultPath();

// The pointer held in an icon or cursor file (.ico or .cur layout): a cursor file's hot spot
// is kept (a hot spot outside the image becomes the top left corner), an icon points with its
// top left corner. When the file is missing or unreadable, the standard
// drag-and-move pointer.
QCursor Load(const QString& path);

}  // namespace dragpointer
