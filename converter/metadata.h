#pragma once
// What a source file says about the picture (capture date, camera, exposure, place, authorship),
// read per input format and carried into the JPEG as one EXIF APP1 segment. Nothing here fails a
// conversion: metadata that is damaged, oversized or no longer true of the JPEG is left out, and
// the reason is noted.

#include "image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LibRaw;

namespace metadata {

// PNG: the eXIf chunk, else a tEXt or iTXt "Creation Time". Reads the chunk list on its own, so it
// serves whichever reader decodes the pixels.
image::Metadata FromPng(const std::string& path);

// TIFF: the descriptive tags (DateTime, Make, Model, Artist, Copyright, ImageDescription,
// Software) of page `page`'s directory (1 for the first) and its EXIF and GPS directories. Opens
// the file on its own.
image::Metadata FromTiff(const std::string& path, int page = 1);

// Camera raw, in the raw decoder's child process. LibRaw keeps the camera's make and model only
// in its own spelling and no copyright at all, so the text tags of the file's first directory are
// caught while LibRaw parses it: call ListenToRawParser before LibRaw opens the file.
struct RawText {
    std::map<int, std::string> firstDirectory;  // TIFF tag -> text
};
void ListenToRawParser(LibRaw& raw, RawText& text);
// The EXIF block of what LibRaw read (empty when it read nothing worth carrying). LibRaw's
// capture time is taken as UTC, so the child must run with TZ=UTC0.
std::vector<std::uint8_t> FromRaw(const LibRaw& raw, const RawText& text);

// What is true of the JPEG that the EXIF goes into.
struct Target {
    std::uint32_t width = 0, height = 0;
    // The source's colour space tag still describes the pixels: the file has no colour profile
    // of its own and its colours were not converted (CMYK).
    bool colourSpaceHolds = false;
};

// The largest payload one APP1 segment holds ("Exif\0\0" and the TIFF structure).
constexpr std::size_t kMaxApp1Payload = 65533;

// The APP1 payload for the JPEG: the tags of `found` that still hold, Orientation 1 and the
// JPEG's pixel dimensions; trimmed to one segment by dropping the least useful tags first.
// Empty when the source says nothing worth carrying. Appends what it left out to `notes`.
std::vector<std::uint8_t> App1(const image::Metadata& found, const Target& target, std::vector<std::string>& notes);

}  // namespace metadata
