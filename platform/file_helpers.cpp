// Existence tests, attributes and the other read-only file queries (the listing by pattern is
// in file_pattern.cpp).
#include "platform/file_helpers.h"

#include "platform/path_text.h"

#include "picture/error_record.h"

#include <QFile>
#include <QStandardPaths>
#include <QTreeWidget>

#include <sys/stat.h>

namespace files {

namespace {

// Empty text fails without calling stat. stat follows links, so a link to a file counts as that
// file, and a dangling link counts as missing.
bool StatPath(const QString& path, struct stat* st) {
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The last component of a path, ignoring final separators.
QString LastComponent(const QString& path) {
    QString trimmed = path;
    // Trailing separators are dropped but a lone "/" is kept, so "a/.cfg//" gives ".cfg" and the
    // root never becomes empty.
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

int GetAttributes(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // lstat looks at a link itself rather than its target, so a dangling link still gets
    // attributes instead of raising.
    if (path.isEmpty() || ::lstat(encoded.constData(), &st) != 0)
        errors::Raise(errors::FileNotFound);
    int attributes = 0;
    bool typeKnown = true;
    if (S_ISLNK(st.st_mode)) {
        attributes |= AttrAlias;
        // The second stat fills st with the target's type, so a link to a folder gives AttrAlias |
        // AttrDirectory, which is 1040.
        typeKnown = ::stat(encoded.constData(), &st) == 0;  // a dangling link has no type
    }
    if (typeKnown && S_ISDIR(st.st_mode))
        attributes |= AttrDirectory;
    else if (typeKnown && S_ISREG(st.st_mode))
        attributes |= AttrArchive;
    const QString name = LastComponent(path);
    // "." and ".." are excluded because they begin with a dot but name the folder itself or its
    // parent.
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
        // Only column 0 of top-level items is compared, and null items are skipped.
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
    // Appends "/" only when it is missing, so the result always ends in exactly one separator from
    // here.
    return desktop.endsWith(u'/') ? desktop : desktop + u'/';
}

}  // namespace files
