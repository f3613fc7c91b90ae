#include "filelist/drop_data.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace filelist {

QList<QByteArray> DroppedPaths(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    QList<QByteArray> paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            return {};
        // The address keeps the bytes of a name that is not text, which the local path has
        // replaced by U+FFFD.
        if (path.contains(QChar(0xFFFD)) && url.host().isEmpty())
            paths.append(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
        else
            paths.append(QFile::encodeName(path));
    }
    return paths;
}

}  // namespace filelist
