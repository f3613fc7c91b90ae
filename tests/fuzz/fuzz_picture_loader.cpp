// Feeds arbitrary bytes to the picture loader through a file, as the picture route does: each
// input gives a picture or error 481, never a crash, a hang or unbounded memory. Each input is
// loaded twice, with fresh memory filled with a different byte each time; the two results must
// be the same, so no picture holds memory that the loader did not write.
#include "picture/error_record.h"
#include "picture/picture_loader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Fresh allocations up to this size always come from the allocator's reused chunks and are
// always filled. A larger block may be a fresh mapping that calloc hands out without clearing,
// so it is filled only where it is not all zero (reused memory, or a malloc block the sanitizer
// has already marked).
constexpr size_t kAlwaysFilledBytes = 64 * 1024;

bool AllZero(const volatile void* memory, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(const_cast<const void*>(memory));
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The byte that the allocation hook fills fresh memory with. The hook has no other way to learn
// it, so it is the harness's one global.
std::atomic<int> fillByte{0};

void FillFreshMemory(const volatile void* memory, size_t size) {
    if (size <= kAlwaysFilledBytes || !AllZero(memory, size))
        std::memset(const_cast<void*>(memory), fillByte.load(std::memory_order_relaxed), size);
}

void NoteFree(const volatile void*) {}

QString InputPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("input.bin"));
}

struct Outcome {
    QImage picture;
    int error = 0;
};

Outcome Load(int fill) {
    fillByte.store(fill, std::memory_order_relaxed);
    Outcome outcome;
    try {
        outcome.picture = picture::LoadPicture(InputPath());
        if (outcome.picture.isNull())
            std::abort();
    } catch (const errors::ErrorRecord& error) {
        if (error.number != errors::InvalidPicture)
            std::abort();
        outcome.error = error.number;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    if (!__sanitizer_install_malloc_and_free_hooks(FillFreshMemory, NoteFree))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(InputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    // Two fills whose stale pixels differ also when laid on white.
    const Outcome first = Load(0x11);
    const Outcome second = Load(0xC3);
    if (first.error != second.error || first.picture != second.picture)
        std::abort();
    return 0;
}
