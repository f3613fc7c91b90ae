#pragma once
// The picture route: BMP, GIF, ICO and WMF through the picture loader into Creator, then the
// JPEG writer at the slider's quality.

#include <QString>

class Form1;
namespace guard { class GuardedHandler; }

namespace routes {

// Statements 370 (load) and 376 (save) of the run. When the picture cannot be loaded, nothing
// is written for the item.
void ConvertViaPictureLoader(Form1& form, guard::GuardedHandler& run, const QString& sourcePath,
                             const QString& outputPath);

}  // namespace routes
