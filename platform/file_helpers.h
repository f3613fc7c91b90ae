#pragma once
// Stateless operations on path texts and files. Paths use "/" as their only separator.
// "Quiet" operations absorb every failure; the others raise an errors::ErrorRecord.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <sys/types.h>
#include <time.h>

class QTreeWidget;
class QByteArray;

namespace files {

// Attribute word bits of GetAttributes.
enum Attribute : int {
    AttrHidden = 2,      // the name begins with "."
    AttrSystem = 4,      // never set on Linux
    AttrDirectory = 16,
    AttrArchive = 32,    // a regular file
    AttrAlias = 1024,    // a symbolic link
};

// Folder part with its final "/"; the empty text when there is no "/".
QString GetFolderPart(const QString& path);
// The characters after the last "/"; the whole text without one.
QString GetFileNamePart(const QString& path);
// Cuts at the last "." anywhere in the text, unless that "." is the first character.
QString StripExtension(const QString& text);
// Collapses each pair "//" into "/" in one pass; a leading run of "/" becomes one "/".
QString CollapseBackslashes(const QString& path);

// Quiet. True when the path's modification time can be read.
bool FileExists(const QString& path);
// Quiet. True when the path names an existing regular file (never a folder or a pattern).
bool IsExistingFile(const QString& path);
// Quiet. True when the path is a directory.
bool IsFolder(const QString& path);

// Windows-like name matching: "*" any run, "?" one character, case-insensitive. A final ".*"
// may also match a name's end without a dot, so "*.*" matches every name.
bool MatchesPattern(const QString& name, const QString& pattern);

// The bare names of the regular files (or links to them) in folder that match pattern, hidden
// ones included, in case-insensitive name order (compared in upper case, so "_" sorts after
// the letters as on NTFS; equal names in case-sensitive order). Empty when nothing matches. Raises when the
// folder cannot be searched (76 missing or not a folder, 70 unreadable).
QStringList ListFilesByPattern(const QString& folder, const QString& pattern);

// The entries of one folder that may be files (everything but its subfolders), read once so
// that the folder's files can be listed later without reading it again, as long as the folder
// has not changed meanwhile (FolderEntriesCurrent).
struct FolderEntries {
    struct Entry {
        size_t offset;  // where the name starts in names
        bool regular;   // the folder said "regular file"; any other type is looked at when listed
    };
    std::string names;  // the names as the folder holds them, each followed by a NUL
    std::vector<Entry> entries;
    // The folder when it was read: its identity, its last change, and when the reading began.
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec readAt{};
    bool valid = false;
};

// Starts recording the entries of the open folder dirFd, before its entries are read. False
// (and nothing recorded) when the folder's state cannot be read.
bool StartFolderEntries(FolderEntries& record, int dirFd);
// Adds one entry read from the folder; the caller leaves out "." and ".." and the entries the
// folder types as directories (links to folders are kept: they are looked at when listed).
void AddFolderEntry(FolderEntries& record, const char* name, bool regular);
// True when record still describes folder: the same folder, with no entry added, removed or
// renamed since it was read. Entries read within moments of a change are never current, since
// file systems keep change times in steps.
bool FolderEntriesCurrent(const FolderEntries& record, const QString& folder);
// ListFilesByPattern over entries read earlier; links and entries of unknown type are looked
// at now. The caller checks FolderEntriesCurrent first.
QStringList ListFilesByPattern(const QString& folder, const FolderEntries& record, const QString& pattern);

// The attribute word of a path (see Attribute); a link carries its target's type as well.
// Raises 53 when the path does not exist.
int GetAttributes(const QString& path);

// True when some top-level item's text (column 0) equals text exactly (case-sensitive).
// False for no list.
bool ListContains(const QTreeWidget* list, const QString& text);

// Quiet; yields once first. Deletes the file (read-only ones too; a link, not its target), or,
// when no such entry exists, the files matching a pattern in the last component. Never deletes
// a folder.
void DeleteFileSafe(const QString& pathOrPattern);

// Quiet; yields between steps of a long copy. Copies an existing file into an existing folder,
// replacing a file there (a destination ending in "/" takes the source's name). The copy is
// written under a temporary name and renamed, so a failure leaves the old destination whole; a
// file is never copied onto itself. A replaced file keeps its permissions; a new one gets those
// of any new file.
void CopyFileSafe(const QString& source, const QString& destination);

// Yields once first. Writes bytes to a new file; an existing file of that name is left alone.
// The file appears complete or not at all. executable gives it the run bit (as the umask
// allows). Raises 76 when the folder is missing, 61 when the disk is full, else 75.
void WriteBinaryFile(const QByteArray& bytes, const QString& path, bool executable = false);

// Writes text (UTF-8) followed by CR LF, replacing the file's content. Raises like
// WriteBinaryFile when it cannot be written.
// A link at path is not followed: writing through it would change some other file.
void WriteTextFile(const QString& text, const QString& path);

// Quiet. Linux has no short names: the path itself when it exists, else the empty text.
QString GetShortPath(const QString& path);

// The user's desktop folder with "/" appended. Raises 5 when there is none.
QString GetDesktopFolder();

}  // namespace files
