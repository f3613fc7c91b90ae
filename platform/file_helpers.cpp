// Existence tests, attributes, folder listing and the other read-only file queries.
#include "platform/file_helpers.h"

#include "platform/error_record.h"

#include <QFile>
#include <QStandardPaths>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace files {

namespace {

bool StatPath(const QString& path, struct stat* st) {
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), st) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

[[noreturn]] void RaiseSearchFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        errors::Raise(errors::PathNotFound);
    case EACCES:
    case EPERM:
        errors::Raise(errors::PermissionDenied);
    default:
        errors::Raise(errors::PathFileAccessError);
    }
}

// A name whose bytes are not valid UTF-8 decodes to a text that names no file; skip it, since
// nothing could ever open it under that text.
bool RoundTrips(const char* raw, const QString& name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    for (; *bytes; ++bytes) {
        if (*bytes >= 0x80)
            return QFile::encodeName(name) == QByteArrayView(raw);
    }
    return true;
}

// The entry is a regular file, or a link to one (the same test as IsExistingFile, but cheap
// when the directory already tells the entry's type).
bool IsRegularEntry(int dirFd, const dirent* entry) {
    switch (entry->d_type) {
    case DT_REG: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default: return false;
    }
}

// The last component of a path, ignoring final separators.
QString LastComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return GetFileNamePart(trimmed);
}

}  // namespace

bool FileExists(const QString& path) {
    struct stat st;
    return StatPath(path, &st);
}

bool IsExistingFile(const QString& path) {
    struct stat st;
    return StatPath(path, &st) && S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path) {
    struct stat st;
    return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

QStringList ListFilesByPattern(const QString& folder, const QString& pattern) {
    const QString dirPath = folder.endsWith(u'/') ? folder : folder + u'/';
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(dirPath).constData()));
    if (!dir)
        RaiseSearchFailure(errno);
    const int dirFd = ::dirfd(dir.get());

    struct Found {
        QString key;  // upper case: names compare as NTFS orders them ("_" after letters)
        QString name;
    };
    std::vector<Found> found;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                RaiseSearchFailure(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (!MatchesPattern(name, pattern) || !RoundTrips(entry->d_name, name) ||
            !IsRegularEntry(dirFd, entry))
            continue;
        found.push_back({name.toUpper(), std::move(name)});
    }

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (const int c = a.key.compare(b.key))
            return c < 0;
        return a.name < b.name;
    });
    QStringList names;
    names.reserve(qsizetype(found.size()));
    for (Found& f : found)
        names.append(std::move(f.name));
    return names;
}

int GetAttributes(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (path.isEmpty() || ::lstat(encoded.constData(), &st) != 0)
        errors::Raise(errors::FileNotFound);
    int attributes = 0;
    bool typeKnown = true;
    if (S_ISLNK(st.st_mode)) {
        attributes |= AttrAlias;
        typeKnown = ::stat(encoded.constData(), &st) == 0;  // a dangling link has no type
    }
    if (typeKnown && S_ISDIR(st.st_mode))
        attributes |= AttrDirectory;
    else if (typeKnown && S_ISREG(st.st_mode))
        attributes |= AttrArchive;
    const QString name = LastComponent(path);
    if (name.startsWith(u'.') && name != QLatin1String(".") && name != QLatin1String(".."))
        attributes |= AttrHidden;
    return attributes;
}

bool ListContains(const QTreeWidget* list, const QString& text) {
    if (!list)
        return false;
    const int count = list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item && item->text(0) == text)
            return true;
    }
    return false;
}

QString GetShortPath(const QString& path) {
    return FileExists(path) ? path : QString();
}

QString GetDesktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        errors::Raise(errors::InvalidProcedureCall);
    return desktop.endsWith(u'/') ? desktop : desktop + u'/';
}

}  // namespace files
