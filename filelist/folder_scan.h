#pragma once
// The recursive folder scan behind "Add All Image File(s) In Folder" and folder drops. It
// collects folders only, breadth-first; the caller lists each folder's files.

#include "platform/dialogs.h"
#include "platform/file_pattern.h"
#include "platform/path_text.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

namespace folderscan {

// Paths at or beyond this length are not entered; names this long are not collected.
inline constexpr int kMaxPath = 260;

// True when a folder name must not be entered: a character below 32, from 127 to 159, or a
// "?"; for raw names also bytes that are not valid UTF-8 (the name cannot be represented).
bool HasUnsafeNameChars(QByteArrayView rawName);
bool HasUnsafeNameChars(const QString& name);

// folderList holds folder paths ending in "/" (normally the starting folder). Appends their
// accepted subfolders, level by level (all first-level subfolders, then the second level, ...),
// each folder's subfolders in name order. Left out, with everything below them: names of 260
// characters or more, unsafe names, hidden system folders, folders whose path reaches 260
// characters (not entered), and linked folders that lead back into the scanned tree or to a
// folder already entered through a link. An entry whose subfolders cannot be listed because
// it is unreadable or gone (errors 70, 76) is removed from folderList; after any other listing
// error it stays. Yields to the window's events at every folder and subfolder. Other failures
// show the application error box (shown through host) and the scan goes on.
//
// The scan reads every folder it enters in full. With filesRead, it keeps there, by folderList
// entry, what it read besides the subfolders, so that AcceptedFiles need not read those folders
// a second time.
using FilesRead = QHash<QString, files::FolderEntries>;
void GetSubDirectories2016(QStringList& folderList, bool recursive, const dialogs::DialogHost& host,
                           FilesRead* filesRead = nullptr);

// The list texts for one folderList entry: the files of that folder matching pattern, in
// ListFilesByPattern's order, without names beginning with "~" and without hidden archive files
// (attribute word exactly 34), each path passed through CollapseBackslashes. Raises like
// ListFilesByPattern when the folder cannot be searched. With filesRead (from the scan), a folder
// that has not changed since the scan read it is listed from what the scan read.
QStringList AcceptedFiles(const QString& folderEntry, const QString& pattern, const FilesRead* filesRead = nullptr);

// For loops that list many folders: yields to the window's events once sinceLastYield has run
// for a few milliseconds, and restarts it.
void YieldNowAndThen(QElapsedTimer& sinceLastYield);

}  // namespace folderscan
