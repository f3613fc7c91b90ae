// Feeds arbitrary bytes to the WMF player: each input gives a picture or error 481, never a
// crash, a hang or unbounded memory.
#include "picture/error_record.h"
#include "picture/wmf/wmf_player.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text needs a font database, which needs a GUI application.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    wmf::PlayLimits limits;
    limits.maxSide = 512;  // smaller pictures keep the runs fast; the code paths are the same
    limits.minWorkPixels = qint64(1) << 23;
    try {
        const QImage picture = wmf::Play(bytes, limits);
        if (picture.isNull() || picture.width() > limits.maxSide || picture.height() > limits.maxSide)
            std::abort();
    } catch (const errors::ErrorRecord& error) {
        if (error.number != errors::InvalidPicture)
            std::abort();
    }
    return 0;
}
