#pragma once
// The picture route: BMP, GIF, ICO and WMF through the picture loader into Creator, then the
// JPEG writer at the slider's quality.

#include <QString>

class QImage;
namespace guard { class GuardedHandler; }

namespace routes {

struct RunOutputs;

// Statements 370 (load into creator, the window's picture box) and 376 (save at quality) of the
// run; the save goes where WriteResult (run_outputs.h) says. When the picture cannot be loaded,
// nothing is written for the item.
void ConvertViaPictureLoader(QImage& creator, int quality, guard::GuardedHandler& run, RunOutputs& outputs,
                             const QString& sourcePath, const QString& outputPath);

}  // namespace routes
