#pragma once
// The folder that holds the tool files, batch files and working copies of a run.

#include <QString>

namespace tempfolder {

// "TEMP" when it is set and not empty; otherwise a private per-user folder (created with mode
// 0700). Read at every call. Raises 75 with a clear description when the private folder is not
// a directory of this user's own, or is open to others. No trailing "/".
QString TempFolder();

}  // namespace tempfolder
