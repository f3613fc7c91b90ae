#pragma once
// The external tools that the routes run from the run's folder: built into the program and
// written out when a route needs them.

#include <QByteArray>
#include <QString>

namespace tools {

inline constexpr int kConverterResource = 101;  // our converter tool
inline constexpr int kSplitterResource = 102;   // the page splitter

// The names the tools are written under in the run's folder.
inline constexpr char kConverterFile[] = "/nconvert.exe";
inline constexpr char kSplitterFile[] = "/tiffsplit.exe";

// Every tool file, in the order the TIFF route writes them and the run deletes them. 103 to 105
// are the splitter's libraries elsewhere; here it uses the system's shared ones, so they hold
// no file.
struct ToolFile {
    int id;
    const char* fileName;
};
inline constexpr ToolFile kToolFiles[] = {{kConverterResource, kConverterFile},
                                          {kSplitterResource, kSplitterFile},
                                          {103, "/jpeg62.dll"},
                                          {104, "/libtiff3.dll"},
                                          {105, "/zlib1.dll"}};

// The bytes of a tool resource; empty for an id that holds no file.
QByteArray ToolResource(int id);

// Writes tool resource id to folder + fileName (e.g. "/nconvert.exe") with its run bit, unless a
// file of that name is there already: that one is used as it is. An id that holds no file
// writes nothing. Raises when the file cannot be written.
void EnsureTool(const QString& folder, int id, const QString& fileName);

}  // namespace tools
