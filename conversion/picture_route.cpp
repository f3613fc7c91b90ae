/*
 * Loads a source picture into the caller's image and, only when that step succeeded, writes it as
 * JPEG at the given quality through WriteResult, so the save's path and trash handling follow the
 * run's rules.
 */
#include "conversion/picture_route.h"

#include "conversion/run_outputs.h"
#include "platform/file_helpers.h"
#include "platform/guarded_handler.h"
#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"

#include <QImage>

namespace routes {

void ConvertViaPictureLoader(QImage& creator, int quality, guard::GuardedHandler& run, RunOutputs& outputs,
                             const QString& sourcePath, const QString& outputPath) {
    const bool loaded = run.Do(370, [&] {
        // Clearing first means a failed load leaves an empty image, not the previous item's
        // picture.
        creator = QImage();
        creator = picture::LoadPicture(files::GetShortPath(sourcePath));
    });
    if (!loaded)
        return;
    run.Do(376, [&] {
        WriteResult(outputs, sourcePath, outputPath, [&](const QString& path) {
            jpeg::SavePictureAsJpeg(creator, path, static_cast<quint8>(quality));
        });
    });
}

}  // namespace routes
