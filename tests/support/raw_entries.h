#pragma once
// Files and folders made and removed by their bytes, one folder at a time, so that tests can
// have paths of any length and names that are not text.

#include <QByteArray>
#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawentries {

// Makes relative ("/"-separated bytes) below the folder root: each folder on the way, and at the
// end an empty file, or a folder when relative ends in "/". False when something could not be
// made.
inline bool Make(const QByteArray& root, const QByteArray& relative) {
    int dirFd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype i = 0; dirFd >= 0 && i < parts.size(); ++i) {
        const QByteArray& name = parts[i];
        if (name.isEmpty())
            continue;
        if (i + 1 == parts.size()) {
            const int file = ::openat(dirFd, name.constData(), O_CREAT | O_WRONLY, 0644);
            ::close(dirFd);
            if (file < 0)
                return false;
            ::close(file);
            return true;
        }
        ::mkdirat(dirFd, name.constData(), 0755);
        const int sub = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(dirFd);
        dirFd = sub;
    }
    if (dirFd < 0)
        return false;
    ::close(dirFd);
    return true;
}

// A relative path of folders ("/"-separated, ending in "/") that makes root + "/" + the path
// exactly `bytes` long: names of 200 bytes and a shorter last one.
inline QByteArray FoldersTo(const QByteArray& root, qsizetype bytes) {
    qsizetype left = bytes - root.size() - 1;  // the separator after root
    QByteArray path;
    while (left > 0) {
        const qsizetype name = left - 1 > 200 ? 200 : left - 1;  // a name and its "/"
        path += QByteArray(name, 'd') + '/';
        left -= name + 1;
    }
    return path;
}

// Removes everything inside the open folder dirFd, one name at a time, so that paths of any
// length and names that are not text go as well.
inline void RemoveContents(int dirFd) {
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            continue;
        const int sub = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) {
            ::fchmod(sub, 0755);
            RemoveContents(sub);
            ::close(sub);
        }
        ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
    }
}

}  // namespace rawentries
