#pragma once
// The TIFF route: the page splitter cuts a copy of the source into single-page files in the
// temporary folder, the converter tool turns each page into a JPEG, and each JPEG is copied to
// the output folder. Both tools run from batch files whose last line deletes a marker file.

#include <QString>

#include "platform/dialogs.h"

namespace guard { class GuardedHandler; }

namespace routes {

struct ListedFiles;
struct RouteValues;

inline constexpr char kMarkerName[] = "/tiff_to_jpg_veskadorn.tmp";
inline constexpr char kPagePattern[] = "veskadorn*.tif";

// Where page pageNumber of a source that split into pageCount pages goes: base.jpg for a single
// page, else base_01.jpg, base_02.jpg ..., numbered with at least two digits and as many as the
// page count has, so the pages never replace one another and sort in page order.
QString PageOutputPath(const QString& baseOutputPath, int pageNumber, int pageCount);

// The name of the working copy of a source: its own name, with each control character and
// double quote replaced by "_" so that it can stand in a batch file's line.
QString WorkingCopyName(const QString& sourcePath);

// Writes the batch file (the tool line, then DEL of the marker, each ending in CR LF) into the
// temporary folder, runs it hidden there and waits until it has ended. Neither the batch file
// nor the tool it runs is started when another user could have changed it.
void RunBatchAndWait(const dialogs::DialogHost& dialogs, const QString& batchName, const QString& toolLine,
                     const QString& tool);

// Statements 184 to 322 of the run for one TIF or TIFF source. Failed conversions are silent.
void ConvertTiffPages(const RouteValues& values, guard::GuardedHandler& run, const ListedFiles& listed,
                      const QString& sourcePath);

}  // namespace routes
