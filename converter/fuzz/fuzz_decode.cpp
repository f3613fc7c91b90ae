// Feeds one input to one format's reader and runs every row through the pixel policy.
// The input goes through a memory file, since the readers open paths.

#include "convert.h"
#include "formats.h"
#include "fuzz_input.h"

#include <cstdint>
#include <string>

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

constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzinput::MemoryFile file(data, size);
    if (file.path().empty())
        return 0;
    const image::Limits limits = fuzzinput::Limits();
    try {
        auto source = OpenFormat(file.path(), limits);
        // A small input may declare a large picture that decodes (the tool takes those); the
        // fuzzer skips them to spend its time on structure.
        if (std::uint64_t(source->header().width) * source->header().height > kMaxFuzzPixels)
            return 0;
        std::uint64_t sum = 0;
        convert::DecodeRows(*source, limits, [&](const std::uint8_t* row) {
            sum += row[0];
            return true;
        });
    } catch (const image::Error&) {
    }
    return 0;
}
