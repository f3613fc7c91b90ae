#pragma once
// Encodes rows into a JPEG file that appears only when it is complete.
//
// Encoding choices: baseline JFIF at the given quality; chroma 4:2:0 below quality 90 and 4:4:4
// from 90; one-channel rows give a grayscale JPEG; optimised Huffman tables while the
// coefficient buffer they need stays within 96 MB (32 megapixels at 4:2:0, 16 at 4:4:4, 48 gray),
// larger images stream with the standard tables so memory stays bounded; an ICC profile is
// written as APP2 markers.
//
// The file is written under a hidden temporary name in the target folder and renamed over the
// target only after the last byte was written and closed. Any failure, an interrupt or a
// termination signal removes the temporary file; an existing file at the target is untouched.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jpegsink {

// Whether optimised Huffman tables are used for an image of that size.
bool UsesOptimisedTables(std::uint32_t width, std::uint32_t height, int channels, int quality);

class JpegFile {
public:
    // Creates the temporary file and writes the headers; throws image::Error.
    JpegFile(const std::string& target, std::uint32_t width, std::uint32_t height, int channels, int quality,
             const std::vector<std::uint8_t>& icc);
    ~JpegFile();  // removes the temporary file unless Commit succeeded
    JpegFile(const JpegFile&) = delete;
    JpegFile& operator=(const JpegFile&) = delete;

    void WriteRow(const std::uint8_t* row);  // throws image::Error
    void Commit();                           // finishes, closes and renames; throws image::Error

    struct State;

private:
    void Discard();  // closes and removes the temporary file unless committed

    std::unique_ptr<State> state_;
};

}  // namespace jpegsink
