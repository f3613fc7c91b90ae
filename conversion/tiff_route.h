#pragma once
// The TIFF route: the page splitter cuts a copy of the source into single-page files in the
// run's folder, the converter tool turns each page into a JPEG, and each JPEG is copied to the
// output folder. Both tools run from batch files whose last line deletes a marker file. A page
// that the splitter could not write, or wrote so that the converter cannot read it, is
// converted from the copy by its page number.

#include "platform/dialogs.h"

#include <QString>

namespace guard { class GuardedHandler; }

namespace routes {

struct RouteValues;
struct RunOutputs;

inline constexpr char kMarkerName[] = "/tiff_to_jpg_veskadorn.tmp";
inline constexpr char kPagePattern[] = "veskadorn*.tif";
// The working copy lies in this folder of the run's folder, apart from the page files, so that
// no name of a source can meet theirs.
inline constexpr char kWorkingCopyFolder[] = "/source";

// Where page pageNumber of a source that split into pageCount pages goes: base.jpg for a single
// page, else base_01.jpg, base_02.jpg ..., numbered with at least two digits and as many as the
// page count has, so the pages never replace one another and sort in page order.
QString PageOutputPath(const QString& baseOutputPath, int pageNumber, int pageCount);

// The name of the working copy of a source: its own name, with each control character and
// double quote replaced by "_" so that it can stand in a batch file's line.
QString WorkingCopyName(const QString& sourcePath);

// Writes the batch file (the tool line, then DEL of the marker, each ending in CR LF) into
// folder, runs it hidden there and waits until it has ended. Returns the exit code of its tool;
// *errorLine (when given) receives the tool's last line on standard error.
qint32 RunBatchAndWait(const dialogs::DialogHost& host, const QString& folder, const QString& batchName,
                       const QString& toolLine, QString* errorLine = nullptr);

// Statements 184 to 322 of the run for one TIF or TIFF source, working in runFolder. A page that
// nothing can convert is reported in the run's error box with the converter's reason.
void ConvertTiffPages(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                      RunOutputs& outputs, const QString& sourcePath);

}  // namespace routes
