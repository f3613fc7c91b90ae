#include "platform/trash.h"

#include "picture/error_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash {
namespace {

// The trash folders a file at path may go to: the user's own, and those at the top of the
// file's mount.
QStringList TrashFolders(const QString& path) {
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QDir::isAbsolutePath(data))
        folders << QDir::cleanPath(data + QStringLiteral("/Trash"));
    const QString top = QStorageInfo(QFileInfo(path).absolutePath()).rootPath();
    if (!top.isEmpty()) {
        const QString uid = QString::number(::getuid());
        folders << QDir::cleanPath(top + QStringLiteral("/.Trash/") + uid)
                << QDir::cleanPath(top + QStringLiteral("/.Trash-") + uid);
    }
    return folders;
}

// Where no trash folder can be made, QFile::moveToTrash (Qt 6.4) moves the file into "files"
// below the current folder and reports success. Such a move is undone: the file goes back to
// path and what the move made is removed. False when the file is not back.
bool UndoStrayMove(const QString& path, const QString& movedTo) {
    const QString name = QFileInfo(movedTo).fileName();
    const QString trashRoot = QFileInfo(QFileInfo(movedTo).absolutePath()).absolutePath();
    if (::renameat2(AT_FDCWD, QFile::encodeName(movedTo).constData(), AT_FDCWD,
                    QFile::encodeName(path).constData(), RENAME_NOREPLACE) != 0)
        return false;
    QFile::remove(trashRoot + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    QDir().rmdir(trashRoot + QStringLiteral("/files"));  // only when empty
    QDir().rmdir(trashRoot + QStringLiteral("/info"));
    return true;
}

// Qt makes the user's trash only inside a data folder that already exists, and a fresh account
// may have no ~/.local/share yet. The folder is made as the base directory rules say, private
// to the user; where it cannot be made, the move fails as it would have.
void MakeDataFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!QDir::isAbsolutePath(data) || QFileInfo::exists(data))
        return;
    QStringList missing;
    for (QString folder = QDir::cleanPath(data); !QFileInfo::exists(folder) && folder != QLatin1String("/");
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    for (const QString& folder : missing)
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return;
}

}  // namespace

void MoveToTrash(const QString& path) {
    const auto fail = [&](const QString& reason) {
        errors::Raise(errors::PathFileAccessError, QStringLiteral("Cannot move %1 to the trash: %2").arg(path, reason));
    };
    MakeDataFolder();
    const QStringList folders = TrashFolders(path);
    QFile file(path);
    if (!file.moveToTrash()) {
        // Where no trash folder can be made or found, Qt gives no reason of its own.
        const QString reason = file.errorString();
        if (reason.isEmpty() || reason == QLatin1String("No error") || reason == QLatin1String("Unknown error"))
            fail(QStringLiteral("there is no usable trash on its disk"));
        fail(reason);
    }
    const QString movedTo = QFileInfo(file.fileName()).absoluteFilePath();
    const QString trashFolder = QDir::cleanPath(QFileInfo(QFileInfo(movedTo).absolutePath()).absolutePath());
    if (folders.contains(trashFolder))
        return;
    if (!UndoStrayMove(path, movedTo))
        fail(QStringLiteral("there is no usable trash on its disk, and it was moved to %1").arg(movedTo));
    fail(QStringLiteral("there is no usable trash on its disk"));
}

}  // namespace trash
