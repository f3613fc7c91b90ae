#pragma once
// The external tools that the routes run from the temporary folder: built into the program and
// written out when a route needs them.

#include <QByteArray>
#include <QString>

namespace tools {

inline constexpr int kConverterResource = 101;  // "/nconvert.exe", our converter tool
inline constexpr int kSplitterResource = 102;   // "/tiffsplit.exe", the page splitter
// 103 to 105 ("/jpeg62.dll", "/libtiff3.dll", "/zlib1.dll"): the splitter uses the system's
// shared libraries, so these hold no file.

// The bytes of a tool resource; empty for an id that holds no file.
QByteArray ToolResource(int id);

// Writes tool resource id to the temporary folder + fileName (e.g. "/nconvert.exe") with its run
// bit, unless a file of that name is there already: that one is used as it is, whatever its
// version. An id that holds no file writes nothing. Raises when the file cannot be written.
void EnsureTool(int id, const QString& fileName);

// Raises 70 "Permission denied" unless path may be run as one of our tools: a file of this user
// (or of the system) that no other user may change. A tool under a fixed name in a shared
// folder could have been put there by someone else.
void CheckToolIsOurs(const QString& path);

}  // namespace tools
