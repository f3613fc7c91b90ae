#include "filelist/drop_data.h"

#include <QMimeData>
#include <QUrl>

namespace filelist {

QStringList DroppedPaths(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            return {};
        paths.append(path);
    }
    return paths;
}

}  // namespace filelist
