// Differential target: one input through the libspng path and through the converter's PNG path
// (our reader, falling back to libspng). Aborts when they differ in the header, in any row, in
// the verdict or in the refusal's words. Rows are compared by hash, so big pictures cost little
// memory. Upright RGB and gray rows go into consumer memory on our side, as in the converter.
//
// One difference is known and let through (with a note on stderr): zlib refuses a deflate block
// whose Huffman code leaves codes unused, ISA-L decodes it as long as no unused code appears,
// and such a block may lie anywhere in the stream, out of our reader's sight. The target checks
// that this is the reason (zlib's own verdict on the joined IDAT data) before letting it through.

#include "formats.h"
#include "png_chunks.h"
#include "fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

struct Outcome {
    bool failed = false;
    std::string error;
    image::Header header;
    std::vector<std::size_t> rowHashes;
};

Outcome Decode(const std::function<std::unique_ptr<image::Source>()>& open, bool target) {
    Outcome outcome;
    try {
        auto source = open();
        outcome.header = source->header();
        const std::size_t rowBytes = std::size_t(outcome.header.width) * image::BytesPerPixel(outcome.header.layout);
        std::vector<std::uint8_t> slots(rowBytes * 4);
        std::size_t next = 0;
        if (target && (outcome.header.layout == image::Layout::Rgb8 || outcome.header.layout == image::Layout::Gray8))
            source->SetRowTarget([&] { return slots.data() + rowBytes * (next++ % 4); });
        source->ReadRows([&](const std::uint8_t* row) {
            outcome.rowHashes.push_back(
                std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(row), rowBytes)));
            return true;
        });
    } catch (const image::Error& error) {
        outcome.failed = true;
        outcome.error = error.what();
    }
    return outcome;
}

// True when zlib refuses the file's joined IDAT data for a Huffman code that leaves codes unused
// (its words for an incomplete, or over-full, code set; ISA-L refuses the over-full ones itself).
bool ZlibRefusesIncompleteCode(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint32_t length = pngchunks::Big32(data + at);
        if (length > size - at - 12)
            break;
        if (std::string_view(reinterpret_cast<const char*>(data + at + 4), 4) == "IDAT")
            stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
        at += 12 + std::size_t(length);
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<std::uint8_t> out(1 << 16);
    z.next_in = stream.data();
    z.avail_in = uInt(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
    }
    const std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    return rc == Z_DATA_ERROR && (message == "invalid code lengths set" || message == "invalid literal/lengths set" ||
                                  message == "invalid distances set");
}

[[noreturn]] void Differ(const char* what, const Outcome& reference, const Outcome& ours) {
    std::fprintf(stderr, "PNG paths differ: %s\n  libspng: %s\n  ours:    %s\n", what,
                 reference.failed ? reference.error.c_str() : "read", ours.failed ? ours.error.c_str() : "read");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzinput::MemoryFile file(data, size);
    if (file.path().empty())
        return 0;
    const std::string& path = file.path();
    const image::Limits limits = fuzzinput::Limits();

    const Outcome reference = Decode([&] { return formats::OpenPngLibspng(path, limits); }, false);
    const Outcome ours = Decode([&] { return formats::OpenPng(path, limits); }, size % 2 == 0);

    if (reference.failed && !ours.failed && reference.error == "PNG data: IDAT stream error" &&
        ZlibRefusesIncompleteCode(data, size)) {
        std::fprintf(stderr, "known difference: a Huffman code with unused codes (zlib refuses, ISA-L reads)\n");
        return 0;
    }
    if (reference.failed != ours.failed)
        Differ("one refuses, the other reads", reference, ours);
    if (reference.failed) {
        if (reference.error != ours.error)
            Differ("refusals in other words", reference, ours);
        return 0;
    }
    const image::Header& a = reference.header;
    const image::Header& b = ours.header;
    if (a.width != b.width || a.height != b.height || a.layout != b.layout || a.grayOutput != b.grayOutput ||
        a.orientation != b.orientation || a.icc != b.icc)
        Differ("headers", reference, ours);
    if (reference.rowHashes != ours.rowHashes)
        Differ("rows", reference, ours);
    return 0;
}
