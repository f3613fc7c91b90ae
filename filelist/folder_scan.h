#pragma once
// The recursive folder scan behind "Add All Image File(s) In Folder" and folder drops. It
// collects folders breadth-first and hands each one to the caller as soon as it has read it, so
// that the caller lists that folder's files while the scan goes on.

#include "filelist/left_out.h"
#include "platform/dialogs.h"
#include "platform/file_pattern.h"
#include "platform/path_text.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace folderscan {

// True when a name cannot be held as text (its bytes are not valid UTF-8). Any other name is an
// ordinary name, whatever characters it holds ("?", "*", quotes, line breaks).
bool HasUnsafeNameChars(QByteArrayView rawName);

// Called for each folder of the scan's result, in the result's order, as soon as the scan has
// read it. read holds the folder's entries other than its subfolders as the scan has just read
// them; it is null when the scan did not read them all (a starting entry that is no folder or
// is not entered, a folder whose reading failed part way, the deeper level of a scan that is
// not recursive): the caller then reads the folder itself.
using FolderFound = std::function<void(const QString& entry, const files::FolderEntries* read)>;

// folderList holds folder paths ending in "/" (normally the starting folder). Appends their
// accepted subfolders, level by level (all first-level subfolders, then the second level, ...),
// each folder's subfolders in name order, and calls found for every folder of the result as it
// goes. Left out, with everything below them: hidden system folders, linked folders that lead
// back into the scanned tree or to a folder already entered through a link, and folders whose
// name is not text or whose path (with its "/") does not fit the file system; the last two are
// noted in leftOut. An entry whose subfolders cannot be listed because it is unreadable or gone
// (errors 70, 76) is removed from folderList; after any other listing error it stays. Yields to
// the window's events at every folder and subfolder. Other failures show the application error
// box (shown through host) and the scan goes on.
void GetSubDirectories2016(QStringList& folderList, bool recursive, const dialogs::DialogHost& host,
                           const FolderFound& found = {}, leftout::LeftOut* leftOut = nullptr);

// The list texts for one folderList entry: the files of that folder matching pattern, in
// ListFilesByPattern's order, without names beginning with "~" and without hidden archive files
// (attribute word exactly 34), each path passed through CollapseBackslashes. Files whose name is
// not text or whose path does not fit the file system are left out and noted in leftOut. With
// read (from the scan) the folder is listed from what the scan read of it; without, it is read
// now, which raises like ListFilesByPattern when the folder cannot be searched.
QStringList AcceptedFiles(const QString& folderEntry, const QString& pattern,
                          const files::FolderEntries* read = nullptr, leftout::LeftOut* leftOut = nullptr);

}  // namespace folderscan
