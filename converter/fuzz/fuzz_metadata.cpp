// Feeds one input to the metadata readers and the EXIF APP1 builder. A PNG goes through the PNG
// chunk walk, a TIFF-structured input both through the TIFF reader and, as an EXIF block (which
// is a TIFF structure), straight to the builder; anything else goes to the builder as a block.
// Aborts when a payload could not go into a JPEG as it is: larger than one APP1 segment, without
// its "Exif" header, or not Orientation 1 when read back.

#include "formats.h"
#include "fuzz_input.h"
#include "metadata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <libexif/exif-data.h>
#include <string>

namespace {

void Check(const std::vector<std::uint8_t>& payload) {
    if (payload.empty())
        return;
    if (payload.size() > metadata::kMaxApp1Payload || payload.size() < 6 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0)
        std::abort();
    ExifData* exif = exif_data_new();
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, payload.data(), static_cast<unsigned int>(payload.size()));
    ExifEntry* orientation = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!orientation || orientation->format != EXIF_FORMAT_SHORT || orientation->size != 2 ||
        exif_get_short(orientation->data, exif_data_get_byte_order(exif)) != 1)
        std::abort();
    exif_data_unref(exif);
}

void Build(const image::Metadata& found) {
    metadata::Target target;
    target.width = 640;
    target.height = 480;
    target.colourSpaceHolds = true;
    std::vector<std::string> notes;
    Check(metadata::App1(found, target, notes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (formats::LooksLikePng(data, size) || formats::LooksLikeTiff(data, size)) {
        const fuzzinput::MemoryFile file(data, size);
        if (file.path().empty())
            return 0;
        Build(formats::LooksLikePng(data, size) ? metadata::FromPng(file.path()) : metadata::FromTiff(file.path()));
    }
    if (!formats::LooksLikePng(data, size)) {
        image::Metadata block;
        block.exif.assign(data, data + size);
        Build(block);
    }
    return 0;
}
