// The temporary folder. Unless the user names one through TEMP it is a private folder that only
// this user can enter; either way every run works in a private folder of its own inside it.
#include "platform/temp_folder.h"

#include "picture/error_record.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tempfolder {

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString PrivateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime.startsWith(u'/') && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        return (runtime.endsWith(u'/') ? runtime : runtime + u'/') + QStringLiteral("pictavor");
    }
    return QStringLiteral("/tmp/pictavor-%1").arg(::getuid());
}

// Creates the folder when missing and checks it is this user's own private directory,
// tightening its mode when it is ours but open to others.
void MakePrivate(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        RaiseUnusable(folder, QStringLiteral("cannot be created (%1)").arg(SystemReason(errno)));

    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if (::lstat(encoded.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            RaiseUnusable(folder, QStringLiteral("is a symbolic link"));
        if (error == ENOTDIR)
            RaiseUnusable(folder, QStringLiteral("is not a folder"));
        RaiseUnusable(folder, QStringLiteral("cannot be opened (%1)").arg(SystemReason(error)));
    }
    struct stat st;
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = QStringLiteral("cannot be examined (%1)").arg(SystemReason(errno));
    else if (st.st_uid != ::getuid())
        problem = QStringLiteral("belongs to another user");
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        problem = QStringLiteral("is open to other users and cannot be made private (%1)")
                      .arg(SystemReason(errno));
    ::close(fd);
    if (!problem.isEmpty())
        RaiseUnusable(folder, problem);
}

}  // namespace

void RaiseUnusable(const QString& folder, const QString& reason) {
    errors::Raise(errors::PathFileAccessError,
                  QStringLiteral("The temporary folder %1 %2").arg(folder, reason));
}

QString TempFolder() {
    QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty()) {
        while (temp.size() > 1 && temp.endsWith(u'/'))
            temp.chop(1);
        return temp;
    }
    const QString folder = PrivateFolder();
    MakePrivate(folder);
    return folder;
}

}  // namespace tempfolder
