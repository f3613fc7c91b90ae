/*
 * Keeps a set of resolved paths for the list's files and answers whether a given path is one of
 * them, so the routes can leave listed files alone. Refresh rebuilds the set only when the list's
 * item count changes, and caches each folder's resolved path in realFolders while doing so.
 * IsListed, RefuseListedOutput and DeleteUnlessListed then compare a path by its resolved folder
 * and, when the file exists, by its fully resolved target.
 */
#include "conversion/listed_files.h"

#include "picture/error_record.h"
#include "platform/file_write.h"
#include "platform/path_text.h"

#include <QFileInfo>
#include <QTreeWidget>

namespace routes {

// canonicalFilePath gives an empty string for a folder that does not exist; the cache stores that
// empty value too, so a missing folder is not looked up again and its paths come back unchanged.
QString RealPath(const QString& path, QHash<QString, QString>* folderCache) {
    const QString folder = files::GetFolderPart(path);
    const QString name = files::GetFileNamePart(path);
    // A bare name has an empty folder part and is resolved against the current folder.
    const QString folderText = folder.isEmpty() ? QStringLiteral(".") : folder;
    QString real;
    if (folderCache) {
        const auto found = folderCache->constFind(folderText);
        if (found != folderCache->cend())
            real = *found;
        else
            real = folderCache->insert(folderText, QFileInfo(folderText).canonicalFilePath()).value();
    } else {
        real = QFileInfo(folderText).canonicalFilePath();
    }
    if (real.isEmpty())
        return path;
    // The slash test keeps a folder that resolves to "/" from giving a doubled slash before the
    // name.
    return (real.endsWith(u'/') ? real : real + u'/') + name;
}

void Refresh(ListedFiles& listed, const QTreeWidget* list) {
    const int count = list ? list->topLevelItemCount() : 0;
    // The set is rebuilt only when the count differs; the initial -1 makes the first call always
    // build it, even for an empty or missing list.
    if (count == listed.itemCount)
        return;
    listed.realPaths.clear();
    for (int i = 0; i < count; ++i) {
        const QString text = list->topLevelItem(i)->text(0);
        listed.realPaths.insert(RealPath(text, &listed.realFolders));
        // A listed link counts with the file it leads to as well.
        const QString target = QFileInfo(text).canonicalFilePath();
        if (!target.isEmpty())
            listed.realPaths.insert(target);
    }
    listed.itemCount = count;
}

bool IsListed(const ListedFiles& listed, const QString& path) {
    // An empty set answers false without touching the file system.
    if (listed.realPaths.isEmpty())
        return false;
    // No cache is passed here, so each query resolves the folder afresh.
    if (listed.realPaths.contains(RealPath(path)))
        return true;
    const QString target = QFileInfo(path).canonicalFilePath();
    return !target.isEmpty() && listed.realPaths.contains(target);
}

bool SamePlace(const QString& a, const QString& b) {
    return RealPath(a) == RealPath(b);
}

void RefuseListedOutput(const ListedFiles& listed, const QString& outputPath) {
    if (IsListed(listed, outputPath))
        errors::Raise(58, QStringLiteral("File already exists: %1 is in the list and is not replaced")
                              .arg(outputPath));
}

void DeleteUnlessListed(const ListedFiles& listed, const QString& path) {
    if (!IsListed(listed, path))
        files::DeleteFileSafe(path);
}

}  // namespace routes
