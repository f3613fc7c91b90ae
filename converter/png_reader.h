#pragma once
// Our own streaming PNG reader: chunks walked here (CRC-32 by ISA-L), the image data inflated by
// ISA-L's streaming inflate, rows unfiltered with SSE2 and handed on in exactly the layout and
// bytes the libspng path gives. It takes non-interlaced files of every colour type and depth whose
// chunks before the image data it fully understands; for anything else Open returns nullptr and
// the caller uses the libspng path.
//
// It never refuses a file by itself: wherever the data is not plainly sound (a bad CRC or
// checksum, data ending early or going on past the image, odd chunks after it), the libspng path
// reads the file again, skips the rows already handed on and decides, so the result is the
// libspng path's. One exception: a deflate block whose Huffman code leaves codes unused, which
// zlib (so libspng) refuses, is decoded by ISA-L, and the file converts.

#include "image.h"

#include <memory>
#include <string>

namespace pngreader {

std::unique_ptr<image::Source> Open(const std::string& path, const image::Limits& limits);

}  // namespace pngreader
