#include "filelist/folder_scan.h"

#include "filelist/subfolders.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/path_text.h"
#include "platform/guarded_handler.h"
#include "platform/path_limits.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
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

void Yield() { QCoreApplication::processEvents(); }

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

// What one scan remembers across its levels, so that links cannot make it go round in circles,
// and what it tells its caller.
struct ScanContext {
    QStringList roots;                              // canonical paths of the starting folders
    std::set<std::pair<dev_t, ino_t>> linkTargets;  // folders already entered through a link
    const FolderFound* found = nullptr;
    leftout::LeftOut* leftOut = nullptr;
};

void NoteLeftOut(ScanContext& context, leftout::Reason reason, bool folder, const QByteArray& rawPath) {
    if (context.leftOut)
        leftout::Note(*context.leftOut, reason, folder, rawPath);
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

// A subfolder of v (encodedV: v's bytes) is collected when its name is text, its path fits and,
// for a link, it leads somewhere new.
bool IsAccepted(ScanContext& context, const QString& v, const QByteArray& encodedV, const Subfolder& subfolder) {
    if (HasUnsafeNameChars(QByteArrayView(subfolder.rawName))) {
        NoteLeftOut(context, leftout::Reason::NotText, true, encodedV + subfolder.rawName + '/');
        return false;
    }
    if (!pathlimits::LengthFits(encodedV.size() + subfolder.rawName.size() + 1)) {
        NoteLeftOut(context, leftout::Reason::TooLong, true, encodedV + subfolder.rawName + '/');
        return false;
    }
    return !subfolder.isLink || IsLinkToEnter(context, v + subfolder.name + u'/');
}

// One level of the tree: each entry is tested and read, its accepted subfolders go to next, and
// the entries that belong to the result are appended to folderList and handed to the caller.
// Starting entries stay in the result when they are no folder or are not entered (the caller
// then finds their own files, or none); entries found below them only when they are entered.
// With read false the entries are tested but not read (the deeper level of a scan that is not
// recursive).
void ScanLevel(guard::GuardedHandler& scan, ScanContext& context, const QStringList& level, bool starting,
               bool read, QStringList& next, QStringList& folderList) {
    const auto take = [&](const QString& v, const files::FolderEntries* entries) {
        scan.Do(120, [&] {
            folderList.append(v);
            if (*context.found)
                (*context.found)(v, entries);
        });
    };
    for (const QString& v : level) {
        FolderFacts facts;
        bool fits = true;
        if (!scan.If(102, [&] {
                fits = pathlimits::PathFits(v);
                if (!fits)
                    return false;
                facts = LookAt(v);
                return facts.isFolder;
            })) {
            if (!fits)
                NoteLeftOut(context, leftout::Reason::TooLong, true, QFile::encodeName(v));
            else if (starting)
                take(v, nullptr);
            continue;
        }
        scan.Do(104, [] { Yield(); });
        if (!scan.If(106, [&] { return facts.entered; })) {
            if (starting)
                take(v, nullptr);
            continue;
        }
        if (!read) {
            take(v, nullptr);
            continue;
        }

        SubfolderListing listing;
        files::FolderEntries otherEntries;
        scan.Do(108, [&] { listing = ListSubfolders(v, &otherEntries); });
        const QByteArray encodedV = QFile::encodeName(v);
        for (const Subfolder& subfolder : std::as_const(listing.subfolders)) {
            scan.Do(110, [] { Yield(); });
            scan.Do(112, [&] {
                if (IsAccepted(context, v, encodedV, subfolder))
                    next.append(v + subfolder.name + u'/');
            });
        }
        // An unreadable or vanished folder goes with its files.
        if (listing.error == errors::PermissionDenied || listing.error == errors::PathNotFound)
            continue;
        take(v, listing.error == 0 ? &otherEntries : nullptr);
    }
}

}  // namespace

bool HasUnsafeNameChars(QByteArrayView rawName) { return !pathlimits::IsText(rawName); }

void GetSubDirectories2016(QStringList& folderList, bool recursive, const dialogs::DialogHost& host,
                           const FolderFound& found, leftout::LeftOut* leftOut) {
    guard::GuardedHandler scan(host, QString::fromLatin1(kLocationTag));
    ScanContext context;
    context.found = &found;
    context.leftOut = leftOut;
    for (const QString& start : std::as_const(folderList)) {
        const QString canonical = CanonicalPath(start);
        if (!canonical.isEmpty())
            context.roots.append(canonical);
    }

    // Level by level: the folders of one level are read, and their files listed by the caller,
    // before any folder of the next.
    QStringList level = std::exchange(folderList, QStringList());
    bool starting = true;
    while (!level.isEmpty()) {
        QStringList next;
        ScanLevel(scan, context, level, starting, starting || recursive, next, folderList);
        if (!scan.If(114, [&] { return starting || recursive; }))
            break;
        level = std::move(next);
        starting = false;
    }
}

QStringList AcceptedFiles(const QString& folderEntry, const QString& pattern, const files::FolderEntries* read,
                          leftout::LeftOut* leftOut) {
    const QString v = folderEntry.chopped(folderEntry.isEmpty() ? 0 : 1);
    QList<QByteArray> notText;
    QList<QByteArray>* const undecodable = leftOut ? &notText : nullptr;
    // ListFilesByPattern gives only names that pass IsExistingFile (regular files, or links to
    // them), so each name is not tested a second time here: on a large tree that second test
    // would cost as much as the whole listing.
    const QStringList names = read ? files::ListFilesByPattern(v, *read, pattern, undecodable)
                                   : files::ListFilesByPattern(v, pattern, undecodable);
    const QString folder = v + u'/';
    // A name holds no "/", so a path of this folder has a doubled separator exactly when the
    // folder part has one; CollapseBackslashes changes nothing else.
    const bool collapse = folder.contains(QLatin1String("//"));
    const QByteArray encodedFolder = QFile::encodeName(folder);
    // Only in a folder this long can a name make a path that does not fit.
    const bool nearLimit = !pathlimits::LengthFits(encodedFolder.size() + pathlimits::kNameMax);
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
        if (nearLimit) {
            const QByteArray encoded = encodedFolder + QFile::encodeName(n);
            if (!pathlimits::PathFits(QByteArrayView(encoded))) {
                if (leftOut)
                    leftout::Note(*leftOut, leftout::Reason::TooLong, false, encoded);
                continue;
            }
        }
        accepted.append(collapse ? files::CollapseBackslashes(s) : std::move(s));
    }
    // Files whose names are not text, counted by the same rules as the others, in the order of
    // their bytes.
    std::sort(notText.begin(), notText.end());
    for (const QByteArray& raw : std::as_const(notText)) {
        const QByteArray path = encodedFolder + raw;
        struct stat st;
        if (raw.startsWith('~') || (raw.startsWith('.') && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)))
            continue;
        leftout::Note(*leftOut, leftout::Reason::NotText, false, path);
    }
    return accepted;
}

}  // namespace folderscan
