#pragma once
// The one place where a tool route's result reaches its output path.

#include <QString>

namespace routes {

struct RunOutputs;

// Copies the result of sourcePath (a JPEG in the run folder) to outputPath, or to the name
// WriteResult (run_outputs.h) gives it, replacing an earlier run's result there. The copy lands
// whole or not at all and leaves nothing behind in the output folder, also when the window is
// closed meanwhile. Raises "Cannot write <path>: <reason>" when it cannot, and WriteResult's
// error when a file in the way cannot go to the trash.
void StoreResult(RunOutputs& outputs, const QString& sourcePath, const QString& result, const QString& outputPath);

}  // namespace routes
