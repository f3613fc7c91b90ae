#include "filelist/folder_scan.h"

#include "filelist/subfolders.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/path_text.h"
#include "platform/guarded_handler.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <cstdlib>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace folderscan {

namespace {

inline constexpr char kLocationTag[] = "TolvrinTitle2021/08/31.AddFolder.GetSubDirectories2016";

// Attribute words of folders that are never entered: hidden + system + directory, and the
// same with the alias bit.
inline constexpr int kHiddenSystemFolder = files::AttrDirectory | files::AttrSystem | files::AttrHidden;
inline constexpr int kHiddenSystemLink = kHiddenSystemFolder | files::AttrAlias;
inline constexpr int kHiddenArchiveFile = files::AttrArchive | files::AttrHidden;

// Longest run of a listing loop without yielding to the window.
inline constexpr qint64 kYieldEveryMs = 10;

void Yield() { QCoreApplication::processEvents(); }

bool IsUnsafeCodePoint(char32_t c) { return c < 32 || (c >= 127 && c <= 159) || c == U'?'; }

bool IsDriveRoot(const QString& path) {
    if (path.isEmpty())
        return false;
    for (const QChar c : path) {
        if (c != u'/')
            return false;
    }
    return true;
}

// What the scan needs to know of one folder entry, read with a single look at the file system.
struct FolderFacts {
    bool isFolder = false;  // IsFolder: the path is a directory, or a link to one
    bool entered = false;   // a drive root, or neither a hidden system folder nor such a link
};

FolderFacts LookAt(const QString& entry) {
    FolderFacts facts;
    if (IsDriveRoot(entry)) {
        facts.isFolder = files::IsFolder(entry);
        facts.entered = true;
        return facts;
    }
    // The attribute word is read without the final "/", so that a link is seen as the link it
    // is; it carries the directory bit of the link's target, which is the IsFolder test.
    QString path = entry;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    int attributes = 0;
    try {
        attributes = files::GetAttributes(path);
    } catch (const errors::ErrorRecord&) {
        return facts;  // a missing path is no folder
    }
    facts.isFolder = (attributes & files::AttrDirectory) != 0;
    facts.entered = attributes != kHiddenSystemFolder && attributes != kHiddenSystemLink;
    return facts;
}

QString CanonicalPath(const QString& path) {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

bool IsSameOrInside(const QString& path, const QString& folder) {
    if (path == folder || folder == QLatin1String("/"))
        return true;
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == u'/';
}

// What one scan remembers across its levels, so that links cannot make it go round in circles.
struct ScanContext {
    QStringList roots;                              // canonical paths of the starting folders
    std::set<std::pair<dev_t, ino_t>> linkTargets;  // folders already entered through a link
    // What the deeper level found out about each of its entries, so that the level above,
    // which tests the same folders once more before taking them, need not look again.
    QHash<QString, FolderFacts> seen;
    FilesRead* filesRead = nullptr;  // when the caller keeps what was read of each folder
};

FolderFacts Facts(ScanContext& context, const QString& entry) {
    const auto known = context.seen.constFind(entry);
    return known != context.seen.constEnd() ? *known : LookAt(entry);
}

// A linked folder is entered only when its target lies outside the scanned tree (and does not
// hold it) and has not been entered through another link before.
bool IsLinkToEnter(ScanContext& context, const QString& linkPath) {
    const QString target = CanonicalPath(linkPath);
    if (target.isEmpty())
        return false;
    for (const QString& root : context.roots) {
        if (IsSameOrInside(target, root) || IsSameOrInside(root, target))
            return false;
    }
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) != 0)
        return false;
    return context.linkTargets.insert({st.st_dev, st.st_ino}).second;
}

bool IsAcceptedName(const Subfolder& subfolder) {
    const QString& name = subfolder.name;
    if (name.size() >= kMaxPath)
        return false;
    if (HasUnsafeNameChars(QByteArrayView(subfolder.rawName)))
        return false;
    if (name.contains(u'?'))
        return false;
    return name != QLatin1String(".") && name != QLatin1String("..");
}

void ScanLevel(QStringList& folderList, bool recursive, const dialogs::DialogHost& host,
               ScanContext& context) {
    guard::GuardedHandler scan(host, QString::fromLatin1(kLocationTag));

    QStringList found;
    const QStringList entries = folderList;  // entries dropped below leave this walk unchanged
    for (const QString& v : entries) {
        FolderFacts facts;
        if (!scan.If(102, [&] {
                facts = LookAt(v);
                context.seen.insert(v, facts);
                return facts.isFolder && v.size() < kMaxPath;
            }))
            continue;
        scan.Do(104, [] { Yield(); });
        if (!scan.If(106, [&] { return facts.entered; }))
            continue;

        SubfolderListing listing;
        scan.Do(108, [&] {
            if (!context.filesRead) {
                listing = ListSubfolders(v);
                return;
            }
            files::FolderEntries otherEntries;
            listing = ListSubfolders(v, &otherEntries);
            if (otherEntries.valid)
                context.filesRead->insert(v, std::move(otherEntries));
        });
        for (const Subfolder& subfolder : std::as_const(listing.subfolders)) {
            scan.Do(110, [] { Yield(); });
            scan.Do(112, [&] {
                if (!IsAcceptedName(subfolder))
                    return;
                const QString path = v + subfolder.name + u'/';
                if (subfolder.isLink && !IsLinkToEnter(context, path))
                    return;
                found.append(path);
            });
        }
        if (listing.error == errors::PermissionDenied || listing.error == errors::PathNotFound)
            folderList.removeOne(v);
    }

    if (scan.If(114, [&] { return recursive && !found.isEmpty(); }))
        ScanLevel(found, true, host, context);

    for (const QString& w : std::as_const(found)) {
        FolderFacts facts;
        if (!scan.If(116, [&] {
                facts = Facts(context, w);
                return facts.isFolder;
            }))
            continue;
        scan.Do(118, [] { Yield(); });
        if (scan.If(120, [&] { return facts.entered; }))
            folderList.append(w);
    }
}

}  // namespace

bool HasUnsafeNameChars(QByteArrayView rawName) {
    bool ascii = true;
    for (const char byte : rawName) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (IsUnsafeCodePoint(c))
            return true;
    }
    if (ascii)
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString name = decoder.decode(rawName);
    if (decoder.hasError())
        return true;
    return HasUnsafeNameChars(name);
}

bool HasUnsafeNameChars(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;  // a character beyond the basic plane is fine
            continue;
        }
        if (c.isSurrogate())
            return true;  // half a character cannot be written out
        if (IsUnsafeCodePoint(c.unicode()))
            return true;
    }
    return false;
}

void GetSubDirectories2016(QStringList& folderList, bool recursive, const dialogs::DialogHost& host,
                           FilesRead* filesRead) {
    ScanContext context;
    context.filesRead = filesRead;
    for (const QString& start : std::as_const(folderList)) {
        const QString canonical = CanonicalPath(start);
        if (!canonical.isEmpty())
            context.roots.append(canonical);
    }
    ScanLevel(folderList, recursive, host, context);
}

void YieldNowAndThen(QElapsedTimer& sinceLastYield) {
    if (sinceLastYield.elapsed() < kYieldEveryMs)
        return;
    Yield();
    sinceLastYield.restart();
}

QStringList AcceptedFiles(const QString& folderEntry, const QString& pattern, const FilesRead* filesRead) {
    const QString v = folderEntry.chopped(folderEntry.isEmpty() ? 0 : 1);
    // ListFilesByPattern gives only names that pass IsExistingFile (regular files, or links to
    // them), so each name is not tested a second time here: on a large tree that second test
    // would cost as much as the whole listing.
    QStringList names;
    const auto read = filesRead ? filesRead->constFind(folderEntry) : FilesRead::const_iterator();
    if (filesRead && read != filesRead->constEnd() && files::FolderEntriesCurrent(*read, folderEntry))
        names = files::ListFilesByPattern(v, *read, pattern);
    else
        names = files::ListFilesByPattern(v, pattern);
    const QString folder = v + u'/';
    // A name holds no "/", so a path of this folder has a doubled separator exactly when the
    // folder part has one; CollapseBackslashes changes nothing else.
    const bool collapse = folder.contains(QLatin1String("//"));
    QStringList accepted;
    accepted.reserve(names.size());
    for (const QString& n : names) {
        if (n.startsWith(u'~'))
            continue;
        QString s = folder + n;
        // Only a name beginning with "." carries the hidden bit, so only such a name can have
        // the attribute word 34. A file that vanished meanwhile is simply not taken.
        if (n.startsWith(u'.')) {
            int attributes = 0;
            try {
                attributes = files::GetAttributes(s);
            } catch (const errors::ErrorRecord&) {
                continue;
            }
            if (attributes == kHiddenArchiveFile)
                continue;
        }
        accepted.append(collapse ? files::CollapseBackslashes(s) : std::move(s));
    }
    return accepted;
}

}  // namespace folderscan
