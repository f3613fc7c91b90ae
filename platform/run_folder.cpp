#include "platform/run_folder.h"

#include "platform/temp_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runfolder {

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Join(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The temporary folder itself must be a real folder: the run folder goes where it points.
void CheckTemporaryFolder(const QString& folder) {
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno == ENOENT)
            tempfolder::RaiseUnusable(folder, QStringLiteral("does not exist"));
        tempfolder::RaiseUnusable(folder, QStringLiteral("cannot be examined (%1)").arg(SystemReason(errno)));
    }
    if (S_ISLNK(st.st_mode))
        tempfolder::RaiseUnusable(folder, QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        tempfolder::RaiseUnusable(folder, QStringLiteral("is not a folder"));
}

// Opens the lock file of a run folder (made when missing, as its run may be making it right now)
// and takes the lock when nobody holds it. -1 when the lock is held or cannot be had.
int TakeLock(int folderFd) {
    const int fd = ::openat(folderFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when both name the same file.
bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the run folders of this user in folder whose lock no live run holds.
void RemoveLeftOvers(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        return;
    QStringList candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kNamePrefix, sizeof kNamePrefix - 1) == 0)
            candidates << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    for (const QString& name : std::as_const(candidates)) {
        const QString path = Join(folder, name);
        const int folderFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;  // a link, a file, or another user's
        struct stat st;
        if (::fstat(folderFd, &st) == 0 && st.st_uid == ::getuid()) {
            const int lockFd = TakeLock(folderFd);
            if (lockFd >= 0) {
                Remove(path);
                ::close(lockFd);
            }
        }
        ::close(folderFd);
    }
}

}  // namespace

RunFolder::RunFolder(QString path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}

RunFolder::RunFolder(RunFolder&& other) noexcept : path_(std::move(other.path_)), lockFd_(other.lockFd_) {
    other.path_.clear();
    other.lockFd_ = -1;
}

RunFolder::~RunFolder() {
    if (!path_.isEmpty())
        Remove(path_);
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

RunFolder Create() {
    QString temp = tempfolder::TempFolder();
    temp = QDir::cleanPath(QDir::current().absoluteFilePath(temp));
    CheckTemporaryFolder(temp);
    RemoveLeftOvers(temp);

    // A run that clears left-overs at this very moment may take a new folder's lock before its
    // own run does; the folder is then gone, and another is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray name = QFile::encodeName(Join(temp, QString::fromLatin1(kNamePrefix) + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(name.data())) {
            tempfolder::RaiseUnusable(temp, QStringLiteral("cannot hold the folder of a run (%1)").arg(SystemReason(errno)));
        }
        const QString path = QFile::decodeName(name);
        const int folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat folder;
        if (folderFd < 0 || ::fstat(folderFd, &folder) != 0) {
            if (folderFd >= 0)
                ::close(folderFd);
            continue;
        }
        if (folder.st_uid != ::getuid() || (folder.st_mode & 077) != 0) {
            ::close(folderFd);
            tempfolder::RaiseUnusable(temp, QStringLiteral("gave a folder for the run that is not private: %1").arg(path));
        }
        const int lockFd = TakeLock(folderFd);
        struct stat lock, lockNow, folderNow;
        const bool held = lockFd >= 0 && ::fstat(lockFd, &lock) == 0 &&
                          ::fstatat(folderFd, kLockName, &lockNow, AT_SYMLINK_NOFOLLOW) == 0 && Same(lock, lockNow) &&
                          ::lstat(name.constData(), &folderNow) == 0 && Same(folder, folderNow);
        ::close(folderFd);
        if (held)
            return RunFolder(path, lockFd);
        if (lockFd >= 0)
            ::close(lockFd);
    }
    tempfolder::RaiseUnusable(temp, QStringLiteral("cannot hold the folder of a run (it was taken away)"));
}

void Remove(const QString& folder) {
    if (folder.isEmpty())
        return;
    struct stat st;
    const QByteArray encoded = QFile::encodeName(folder);
    if (::lstat(encoded.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(encoded.constData());
        return;
    }
    // QDir removes a link to a folder as a link and never enters it. A tool the run left running
    // may still put a file in the folder while it is being emptied: then once more.
    for (int attempt = 0; attempt < 3 && !QDir(folder).removeRecursively(); ++attempt) {
    }
}

}  // namespace runfolder
