#pragma once
// One conversion: open the input, run its rows through the pixel policy into the JPEG sink.
// Decoding runs in a second thread and hands rows to the encoder through a bounded ring.

#include "image.h"

#include <cstdint>
#include <functional>
#include <string>

namespace convert {

struct Job {
    std::string input;
    std::string output;
    int quality = 85;
    int page = 1;  // of a multi-page TIFF, from 1
    image::Limits limits;
    // Told what the source carried but the JPEG does not (damaged or oversized metadata); may
    // be empty.
    std::function<void(const std::string&)> note;
};

// Converts job.input into job.output; throws image::Error. On failure no output file appears
// and a file already at job.output is left as it was.
void Run(const Job& job);

// The number of pages of job.input (a TIFF's directories, 1 for other files); throws image::Error
// when the file cannot be read.
int PageCount(const Job& job);

// Runs an opened source through the pixel policy and orientation, handing each display-order
// output row (1 or 3 channels, 8 bits) to `consume`. Throws image::Error.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    int channels = 3;
};
Decoded DecodeRows(image::Source& source, const image::Limits& limits, const image::RowCallback& consume);

}  // namespace convert
