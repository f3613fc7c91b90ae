#pragma once
// The temporary folder, where each conversion run makes its own private run folder
// (runfolder::Create) for its tools, batch files and working copies.

#include <QString>

namespace tempfolder {

// "TEMP" when it is set and not empty; otherwise a private per-user folder (created with mode
// 0700). Read at every call. Raises 75 with a clear description when the private folder is not
// a directory of this user's own, or is open to others. No trailing "/".
QString TempFolder();

// Raises 75 "The temporary folder <folder> <reason>".
[[noreturn]] void RaiseUnusable(const QString& folder, const QString& reason);

}  // namespace tempfolder
