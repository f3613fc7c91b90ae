// The operations that change files: quiet delete, guarded copy, writing bytes and text.
// New content is written under a temporary name beside its target and then moved into place,
// so an interrupted write never leaves half a file under the target's name.
#include "platform/file_write.h"

#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/path_text.h"

#include "imaging/temp_file.h"
#include "picture/error_record.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

void YieldOnce() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool IsBlank(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

bool HasWildcard(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a failed write).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

[[noreturn]] void RaiseWriteFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        errors::Raise(errors::PathNotFound);
    case ENOSPC:
    case EDQUOT:
        errors::Raise(errors::DiskFull);
    default:
        errors::Raise(errors::PathFileAccessError);
    }
}

// imaging::CreateTempIn with the folder and the path as bytes.
int CreateTempIn(int dirFd, const QByteArray& folder, mode_t mode, QByteArray* tempPath) {
    std::string path;
    const int fd = imaging::CreateTempIn(dirFd, folder.toStdString(), mode, &path);
    if (fd >= 0)
        *tempPath = QByteArray::fromStdString(path);
    return fd;
}

// The same in the folder of target.
int CreateTempBeside(const QByteArray& target, mode_t mode, QByteArray* tempPath) {
    return CreateTempIn(AT_FDCWD, target.left(target.lastIndexOf('/') + 1), mode, tempPath);
}

// 0 on success, else the errno of the failure.
int WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

// Copies everything from in (at offset 0) to out. 0 on success, else an errno.
// Copies in steps of this size and lets the window run in between, so a huge file never
// freezes it.
constexpr size_t kCopyStep = size_t(64) << 20;

int CopyContents(int in, int out, bool yieldBetweenSteps) {
    // The kernel copies without a trip through user space where the file systems allow it.
    bool first = true;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kCopyStep, 0);
        if (copied == 0)
            return 0;
        if (copied > 0) {
            first = false;
            if (yieldBetweenSteps)
                YieldOnce();
            continue;
        }
        if (errno == EINTR)
            continue;
        const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                 errno == EOPNOTSUPP || errno == EPERM;
        if (!first || !unsupported)
            return errno;
        break;
    }
    std::vector<char> buffer(size_t(4) << 20);
    size_t sinceYield = 0;
    for (;;) {
        if (sinceYield >= kCopyStep && yieldBetweenSteps) {
            YieldOnce();
            sinceYield = 0;
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = WriteAll(out, buffer.data(), got))
            return error;
        sinceYield += size_t(got);
    }
}

// Moves temp to target unless target exists. True when moved; false with errno EEXIST when
// something already holds the name; false with another errno on failure.
bool MoveIntoPlaceWithoutReplacing(const QByteArray& temp, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without the no-replace rename: a hard link fails when the name is taken.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Neither is available (e.g. FAT): check, then rename.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temp.constData(), target.constData()) == 0;
}

}  // namespace

void DeleteFileSafe(const QString& pathOrPattern) {
    YieldOnce();
    if (pathOrPattern.isEmpty())
        return;
    const QByteArray encoded = QFile::encodeName(pathOrPattern);
    struct stat st;
    if (::lstat(encoded.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            ::unlink(encoded.constData());  // also a read-only file: only the folder's mode counts
        return;
    }
    const QString pattern = GetFileNamePart(pathOrPattern);
    if (!HasWildcard(pattern))
        return;
    const QString folder = GetFolderPart(pathOrPattern);
    DIR* dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    std::vector<QByteArray> doomed;  // collected first: the folder is not changed while it is read
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!MatchesPattern(QFile::decodeName(entry->d_name), pattern))
            continue;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            doomed.emplace_back(entry->d_name);
    }
    for (const QByteArray& name : doomed)
        ::unlinkat(dirFd, name.constData(), 0);
    ::closedir(dir);
}

namespace {

// Copies the regular file s over the file path d through a temporary file beside d, keeping the
// permissions of a file it replaces. 0 on success, else an errno; a failure leaves d as it was
// and no temporary file. The source itself under another name is never copied onto (EINVAL).
int CopyThroughTemp(const QString& s, const QString& d, bool yieldBetweenSteps) {
    const QByteArray target = QFile::encodeName(d);
    const Fd in(::open(QFile::encodeName(s).constData(), O_RDONLY | O_CLOEXEC));
    struct stat from;
    if (in.get() < 0 || ::fstat(in.get(), &from) != 0)
        return errno;
    if (!S_ISREG(from.st_mode))
        return EINVAL;
    struct stat to;
    const bool replacing = ::stat(target.constData(), &to) == 0;
    if (replacing && S_ISDIR(to.st_mode))
        return EISDIR;
    if (replacing && (!S_ISREG(to.st_mode) || (to.st_dev == from.st_dev && to.st_ino == from.st_ino)))
        return EINVAL;  // a device, or the source itself under another name

    // The copy is named relative to the target's folder, so that its temporary name, longer
    // than many a target's, never makes a path too long for a target that fits.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folderPath = slash == 0 ? QByteArray("/") : target.left(slash);
    const Fd folder(::open(slash < 0 ? "." : folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno;
    const QByteArray name = target.mid(slash + 1);
    QByteArray temp;
    Fd out(CreateTempIn(folder.get(), QByteArray(), 0666, &temp));
    if (out.get() < 0)
        return errno;
    int error = CopyContents(in.get(), out.get(), yieldBetweenSteps);
    if (!error && replacing && ::fchmod(out.get(), to.st_mode & 0777) != 0)
        error = errno;
    if (!error) {
        const struct timespec times[2] = {{0, UTIME_NOW}, from.st_mtim};
        ::futimens(out.get(), times);
    }
    // Make the new content durable before it takes the place of the old file.
    if (!error && replacing && ::fdatasync(out.get()) != 0)
        error = errno;
    if (!out.close() && !error)
        error = errno;
    if (!error && ::renameat(folder.get(), temp.constData(), folder.get(), name.constData()) != 0)
        error = errno;
    if (error)
        ::unlinkat(folder.get(), temp.constData(), 0);
    return error;
}

// Raises the failure of a copy with the system's reason as its description; nothing for 0.
void RaiseCopyFailure(int error) {
    if (!error)
        return;
    const QString reason = error == EINVAL ? QStringLiteral("it is not a file that can be replaced")
                                           : QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        errors::Raise(errors::PathNotFound, reason);
    case ENOSPC:
    case EDQUOT:
        errors::Raise(errors::DiskFull, reason);
    case EACCES:
    case EPERM:
    case EROFS:
        errors::Raise(errors::PermissionDenied, reason);
    default:
        errors::Raise(errors::PathFileAccessError, reason);
    }
}

}  // namespace

void CopyFileSafe(const QString& source, const QString& destination) {
    if (IsBlank(source) || IsBlank(destination))
        return;
    const QString s = CollapseBackslashes(source);
    QString d = CollapseBackslashes(destination);
    if (!IsExistingFile(s) || !IsFolder(GetFolderPart(d)))
        return;
    if (d.endsWith(u'/'))  // a folder as destination: the file keeps its name there
        d += GetFileNamePart(s);
    CopyThroughTemp(s, d, /*yieldBetweenSteps=*/true);
}

void CopyFileOrRaise(const QString& source, const QString& destination) {
    RaiseCopyFailure(CopyThroughTemp(source, destination, /*yieldBetweenSteps=*/true));
}

void CopyFileWhole(const QString& source, const QString& destination) {
    RaiseCopyFailure(CopyThroughTemp(source, destination, /*yieldBetweenSteps=*/false));
}

void WriteBinaryFile(const QByteArray& bytes, const QString& path, bool executable) {
    YieldOnce();
    if (FileExists(path))
        return;
    if (path.isEmpty())
        errors::Raise(errors::PathFileAccessError);
    if (path.endsWith(u'/'))
        errors::Raise(IsFolder(path) ? errors::PathFileAccessError : errors::PathNotFound);

    const QByteArray target = QFile::encodeName(path);
    QByteArray temp;
    Fd out(CreateTempBeside(target, executable ? 0777 : 0666, &temp));
    if (out.get() < 0)
        RaiseWriteFailure(errno);
    int error = WriteAll(out.get(), bytes.constData(), bytes.size());
    if (!error && ::fdatasync(out.get()) != 0 && errno != EINVAL)
        error = errno;
    if (!out.close() && !error)
        error = errno;
    if (!error && !MoveIntoPlaceWithoutReplacing(temp, target))
        error = errno;
    if (!error)
        return;
    ::unlink(temp.constData());
    if (error == EEXIST && FileExists(path))
        return;  // someone else wrote it meanwhile; an existing file is left alone
    RaiseWriteFailure(error == EEXIST ? EACCES : error);
}

void WriteTextFile(const QString& text, const QString& path) {
    if (path.isEmpty())
        errors::Raise(errors::PathFileAccessError);
    Fd out(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  0666));
    if (out.get() < 0)
        RaiseWriteFailure(errno);
    const QByteArray bytes = text.toUtf8() + "\r\n";
    int error = WriteAll(out.get(), bytes.constData(), bytes.size());
    if (!out.close() && !error)
        error = errno;
    if (error)
        RaiseWriteFailure(error);
}

}  // namespace files
