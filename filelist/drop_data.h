#pragma once
// What a drop on the list offers: a list of local files and folders, or nothing usable.

#include <QByteArray>
#include <QList>

class QMimeData;

namespace filelist {

// The dropped paths in the order given, as the file system's bytes, when the data is a list of
// local file URLs (every URL names a local file or folder); otherwise the empty list.
QList<QByteArray> DroppedPaths(const QMimeData* data);

}  // namespace filelist
