#pragma once
// Deleting, copying and writing files so that a failure never leaves half a file. "Quiet"
// operations absorb every failure; the others raise an errors::ErrorRecord.

#include <QString>

class QByteArray;

namespace files {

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

// Copies source over the file path destination through a temporary name beside it, yielding
// between steps of a long copy like CopyFileSafe, but raises when it cannot: the system's reason
// as description (76 a missing file or folder, 70 not allowed, 61 disk full, else 75).
void CopyFileOrRaise(const QString& source, const QString& destination);

// Copies source over the file path destination in one step, without yielding: the copy is
// written under a temporary name beside destination and renamed into place, so the
// destination is replaced whole or not at all and, since the window cannot run meanwhile, no
// part of the copy is left behind when the window ends the program. Raises like
// CopyFileOrRaise.
void CopyFileWhole(const QString& source, const QString& destination);

// Yields once first. Writes bytes to a new file; an existing file of that name is left alone.
// The file appears complete or not at all. executable gives it the run bit (as the umask
// allows). Raises 76 when the folder is missing, 61 when the disk is full, else 75.
void WriteBinaryFile(const QByteArray& bytes, const QString& path, bool executable = false);

// Writes text (UTF-8) followed by CR LF, replacing the file's content. Raises like
// WriteBinaryFile when it cannot be written.
// A link at path is not followed: writing through it would change some other file.
void WriteTextFile(const QString& text, const QString& path);

}  // namespace files
