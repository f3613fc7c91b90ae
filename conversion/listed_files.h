#pragma once
// The files of the list, known by their real paths. The routes work under fixed names in the
// temporary folder; when such a name is one of the user's listed files, the route leaves it
// alone instead of copying over it, converting onto it or deleting it.

#include <QHash>
#include <QSet>
#include <QString>

class QTreeWidget;

namespace routes {

struct ListedFiles {
    QSet<QString> realPaths;
    QHash<QString, QString> realFolders;  // folder text -> its real path, read once per run
    int itemCount = -1;                   // the list's size when realPaths was taken
};

// The path with its folder resolved (links, "." and ".."), the name itself kept as it is; the
// path unchanged when its folder does not exist.
QString RealPath(const QString& path, QHash<QString, QString>* folderCache = nullptr);

// Takes the list's files again when the number of items has changed since the last call.
void Refresh(ListedFiles& listed, const QTreeWidget* list);

// True when path names one of the listed files.
bool IsListed(const ListedFiles& listed, const QString& path);

// True when both paths name the same place (after resolving their folders).
bool SamePlace(const QString& a, const QString& b);

// Raises 58 "File already exists" when a result written to outputPath would replace a listed file.
void RefuseListedOutput(const ListedFiles& listed, const QString& outputPath);

// DeleteFileSafe, except that a listed file is never deleted.
void DeleteUnlessListed(const ListedFiles& listed, const QString& path);

}  // namespace routes
