#include "conversion/picture_route.h"

#include "platform/file_helpers.h"
#include "platform/guarded_handler.h"
#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"

#include <QImage>

namespace routes {

void ConvertViaPictureLoader(QImage& creator, int quality, guard::GuardedHandler& run,
                             const QString& sourcePath, const QString& outputPath) {
    const bool loaded = run.Do(370, [&] {
        creator = QImage();
        creator = picture::LoadPicture(files::GetShortPath(sourcePath));
    });
    if (!loaded)
        return;
    run.Do(376, [&] { jpeg::SavePictureAsJpeg(creator, outputPath, static_cast<quint8>(quality)); });
}

}  // namespace routes
