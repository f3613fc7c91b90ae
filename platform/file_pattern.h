#pragma once
// Name patterns and the files of a folder that match one, also from entries just read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace files {

// Windows-like name matching: "*" any run, "?" one character, case-insensitive. A final ".*"
// may also match a name's end without a dot, so "*.*" matches every name.
bool MatchesPattern(const QString& name, const QString& pattern);

// The bare names of the regular files (or links to them) in folder that match pattern, hidden
// ones included, in case-insensitive name order (compared in upper case, so "_" sorts after
// the letters as on NTFS; equal names in case-sensitive order). Empty when nothing matches.
// Names that are not valid UTF-8 cannot be held as text: they are left out, and with notText
// their bytes are added there. Raises when the folder cannot be searched (76 missing or not a
// folder, 70 unreadable).
QStringList ListFilesByPattern(const QString& folder, const QString& pattern, QList<QByteArray>* notText = nullptr);

// The entries of one folder that may be files (everything but its subfolders), kept from a
// reading of the folder so that its files can be listed from them without reading it again.
struct FolderEntries {
    struct Entry {
        size_t offset;  // where the name starts in names
        bool regular;   // the folder said "regular file"; any other type is looked at when listed
    };
    std::string names;  // the names as the folder holds them, each followed by a NUL
    std::vector<Entry> entries;
};

// Adds one entry read from the folder; the caller leaves out "." and ".." and the entries the
// folder types as directories (links to folders are kept: they are looked at when listed).
void AddFolderEntry(FolderEntries& record, const char* name, bool regular);
// ListFilesByPattern over entries read just before; links and entries of unknown type are
// looked at now.
QStringList ListFilesByPattern(const QString& folder, const FolderEntries& record, const QString& pattern,
                               QList<QByteArray>* notText = nullptr);

}  // namespace files
