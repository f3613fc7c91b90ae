#pragma once
// The one place where a route's result reaches its output path.

#include <QString>

namespace routes {

// Copies the result (a JPEG in the run folder) to outputPath, replacing a file there. The copy
// lands whole or not at all and leaves nothing behind in the output folder, also when the
// window is closed meanwhile. Raises "Cannot write <outputPath>: <reason>" when it cannot.
void StoreResult(const QString& result, const QString& outputPath);

}  // namespace routes
