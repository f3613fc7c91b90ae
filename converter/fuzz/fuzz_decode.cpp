// Feeds one input to one format's reader and runs every row through the pixel policy.
// The input goes through a memory file, since the readers open paths.

#include "convert.h"
#include "formats.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::unique_ptr<image::Source> OpenFormat(const std::string& path, const image::Limits& limits) {
#if defined(FUZZ_FORMAT_PNG)
    return formats::OpenPng(path, limits);
#elif defined(FUZZ_FORMAT_TIFF)
    return formats::OpenTiff(path, limits);
#else
    return formats::OpenRaw(path, limits);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Smaller guards than the tool's, so the fuzzer spends its time on structure, not on size.
    image::Limits limits;
    limits.maxSide = 8192;
    limits.maxPixelsWithoutBacking = std::uint64_t(1) << 18;
    limits.maxHeldBytes = std::uint64_t(32) << 20;
    try {
        auto source = OpenFormat(path, limits);
        std::uint64_t sum = 0;
        convert::DecodeRows(*source, limits, [&](const std::uint8_t* row) {
            sum += row[0];
            return true;
        });
    } catch (const image::Error&) {
    }
    close(fd);
    return 0;
}
