/*
 * Lists one folder with POSIX opendir and readdir and keeps the entries that are folders, or
 * symbolic links that resolve to folders. Entry types come from d_type when the file system
 * reports one. Links and unknown types are checked with fstatat relative to the open directory,
 * once without following the link and once following it. Errno values from opening or reading are
 * mapped onto the program's error numbers, and subfolders gathered before a read error are still
 * sorted and returned.
 */
#include "filelist/subfolders.h"

#include "picture/error_record.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace folderscan {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// EACCES and EPERM both count as permission denied, and ENOTDIR counts as not found, like ENOENT.
int ErrorNumber(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return errors::PermissionDenied;
    case ENOENT:
    case ENOTDIR: return errors::PathNotFound;
    default: return errors::PathFileAccessError;
    }
}

// A directory, or a link whose target is one.
bool IsFolderEntry(int dirFd, const dirent* entry, bool* isLink) {
    *isLink = false;
    switch (entry->d_type) {
    case DT_DIR: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        // The first call, which does not follow links, tells a link apart; the second follows it,
        // so a link to a folder is kept and flagged through isLink.
        if (S_ISLNK(st.st_mode)) {
            *isLink = true;
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0)
                return false;  // a dangling link is no folder
        }
        return S_ISDIR(st.st_mode);
    }
    default: return false;
    }
}

}  // namespace

SubfolderListing ListSubfolders(const QString& folder, files::FolderEntries* otherEntries) {
    SubfolderListing listing;
    const QString dirPath = folder.endsWith(u'/') ? folder : folder + u'/';
    // The unique_ptr closes the directory on every return once opendir has succeeded, including
    // after a read error.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(dirPath).constData()));
    if (!dir) {
        listing.error = ErrorNumber(errno);
        return listing;
    }
    const int dirFd = ::dirfd(dir.get());

    struct Found {
        QString key;
        Subfolder subfolder;
    };
    std::vector<Found> found;
    for (;;) {
        // readdir returns null both at the end and on failure, so errno, zeroed before each call,
        // is the only way to tell them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                listing.error = ErrorNumber(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // This test uses the reported d_type alone, before any fstatat, and flags only DT_REG
        // entries as files.
        if (otherEntries && entry->d_type != DT_DIR)
            files::AddFolderEntry(*otherEntries, entry->d_name, entry->d_type == DT_REG);
        bool isLink = false;
        if (!IsFolderEntry(dirFd, entry, &isLink))
            continue;
        Subfolder subfolder;
        subfolder.rawName = QByteArray(entry->d_name);
        subfolder.name = QFile::decodeName(subfolder.rawName);
        subfolder.isLink = isLink;
        QString key = subfolder.name.toUpper();
        found.push_back({std::move(key), std::move(subfolder)});
    }

    // Example: "b", "A" and "a" get keys "B", "A" and "A"; "A" and "a" tie on the key and fall
    // back to the plain comparison, which puts "A" first, giving A, a, b.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (const int c = a.key.compare(b.key))
            return c < 0;
        return a.subfolder.name < b.subfolder.name;
    });
    listing.subfolders.reserve(qsizetype(found.size()));
    for (Found& f : found)
        listing.subfolders.append(std::move(f.subfolder));
    return listing;
}

}  // namespace folderscan
