// Feeds arbitrary bytes to the picture loader through a file, as the picture route does: each
// input gives a picture or error 481, never a crash, a hang or unbounded memory.
#include "picture/error_record.h"
#include "picture/picture_loader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QString InputPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("input.bin"));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(InputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    try {
        const QImage picture = picture::LoadPicture(InputPath());
        if (picture.isNull())
            std::abort();
    } catch (const errors::ErrorRecord& error) {
        if (error.number != errors::InvalidPicture)
            std::abort();
    }
    return 0;
}
