/*
 * Checks with giflib that the first image of a GIF decodes fully. FirstFrameWhole opens the device
 * through a read callback, skips extension records up to the first image descriptor, then pulls
 * every row of that image; any giflib error on the way means the frame's data are incomplete. The
 * unique_ptr deleter closes the handle on every return path.
 */
#include "picture/gif_frame.h"

#include <QIODevice>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace gif {
namespace {

int ReadFromDevice(GifFileType* file, GifByteType* bytes, int length) {
    // Reads come from the QIODevice that DGifOpen stored as user data; a failed read (-1) is
    // reported to giflib as zero bytes read.
    const qint64 read = static_cast<QIODevice*>(file->UserData)->read(reinterpret_cast<char*>(bytes), length);
    return read < 0 ? 0 : int(read);
}

struct Closer {
    void operator()(GifFileType* file) const {
        int error = 0;
        DGifCloseFile(file, &error);
    }
};

// Reads the records up to the first image descriptor; false when the file ends or breaks first.
bool ReachFirstFrame(GifFileType* file) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(file) != GIF_ERROR;
        // Any other record, such as the trailer, means the file ends without an image.
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file, &code, &block) == GIF_ERROR)
            return false;
        // Each extension's sub-blocks must be consumed until giflib hands back a null block before
        // the next record type can be read.
        while (block)
            if (DGifGetExtensionNext(file, &block) == GIF_ERROR)
                return false;
    }
}

}  // namespace

bool FirstFrameWhole(QIODevice& device) {
    // Starts from byte 0 whatever the caller's position, because giflib reads the signature first.
    if (!device.seek(0))
        return false;
    int error = 0;
    const std::unique_ptr<GifFileType, Closer> file(DGifOpen(&device, ReadFromDevice, &error));
    if (!file || !ReachFirstFrame(file.get()))
        return false;
    const int width = file->Image.Width;
    const int height = file->Image.Height;
    if (width <= 0 || height <= 0)
        return false;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // Reading height rows of width pixels asks giflib for every pixel code of the frame; a stream
    // that ends earlier makes one of these calls fail.
    for (int y = 0; y < height; ++y)
        if (DGifGetLine(file.get(), line.data(), width) == GIF_ERROR)
            return false;
    return true;
}

}  // namespace gif
