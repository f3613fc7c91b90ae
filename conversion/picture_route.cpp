#include "conversion/picture_route.h"

#include "platform/file_helpers.h"
#include "platform/guarded_handler.h"
#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"
#include "shell/form1.h"

#include <QSlider>

namespace routes {

void ConvertViaPictureLoader(Form1& form, guard::GuardedHandler& run, const QString& sourcePath,
                             const QString& outputPath) {
    const bool loaded = run.Do(370, [&] {
        form.CreatorPicture = QImage();
        form.CreatorPicture = picture::LoadPicture(files::GetShortPath(sourcePath));
    });
    if (!loaded)
        return;
    run.Do(376, [&] {
        jpeg::SavePictureAsJpeg(form.CreatorPicture, outputPath,
                                static_cast<quint8>(form.Slider1->value()));
    });
}

}  // namespace routes
