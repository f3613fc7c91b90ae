#pragma once
// The one JPEG encoder of the program and the converter tool, with its one policy:
//
// - baseline JFIF at the given quality (1..100; 0 is taken as 1), islow DCT;
// - chroma 4:2:0 below quality 90 and 4:4:4 from 90; gray rows give a one-component JPEG;
// - optimised Huffman tables while the coefficient buffer they need stays within 96 MB
//   (32 megapixels at 4:2:0, 16 at 4:4:4, 48 gray); larger images stream with the standard
//   tables so that memory stays bounded;
// - an APP1 payload (the converter tool's EXIF), when given, is written as one APP1 marker right
//   after the JFIF header; an ICC profile, when given, as APP2 markers after it;
// - a comment segment names the program and its version (imaging/program_mark.h).
//
// The file is written under a hidden temporary name in the target folder and renamed over the
// target only after the last byte was written and closed. Any failure removes the temporary file;
// an existing file at the target is untouched until the rename, and its replacement keeps its
// permissions.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

// Row layouts the encoder reads as they are.
enum class JpegInput {
    Gray8,  // one byte per pixel
    Rgb8,   // R, G, B
    Bgrx8,  // B, G, R, unused (a 32-bit 0xffRRGGBB pixel on a little-endian machine)
    Xrgb8,  // unused, R, G, B (the same pixel on a big-endian machine)
};

// Number of components of the JPEG written from rows of that layout (1 or 3).
int JpegComponents(JpegInput input);

// The chroma rule: the horizontal and vertical sampling factor of the luma component, 2 (4:2:0)
// below quality 90, 1 (4:4:4) from 90.
int LumaSamplingFactor(int quality);

// The table rule: whether optimised Huffman tables are used for an image of that size.
bool UsesOptimisedTables(std::uint32_t width, std::uint32_t height, int components, int quality);

// A failed write. `kind` says which step failed; what() says why.
struct JpegError : std::runtime_error {
    enum class Kind {
        Create,       // the temporary file could not be made in the target folder
        Write,        // writing, closing or renaming failed (disk full, permissions, ...)
        OutOfMemory,  // the encoder ran out of memory
        Encoder,      // the encoder refused the image or its settings
    };
    JpegError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

class JpegFile {
public:
    // Creates the temporary file and writes the headers; throws JpegError.
    // With removeOnTermination, an interrupt or a termination signal removes the temporary file
    // and ends the process (for the converter tool, which runs one file and exits). `app1` is a
    // complete APP1 payload ("Exif\0\0" and the rest, at most 65533 bytes) or empty for none.
    JpegFile(const std::string& target, std::uint32_t width, std::uint32_t height, JpegInput input, int quality,
             const std::vector<std::uint8_t>& icc = {}, bool removeOnTermination = false,
             const std::vector<std::uint8_t>& app1 = {});
    ~JpegFile();  // removes the temporary file unless Commit succeeded
    JpegFile(const JpegFile&) = delete;
    JpegFile& operator=(const JpegFile&) = delete;

    void WriteRow(const std::uint8_t* row);  // throws JpegError
    void Commit();                           // finishes, closes and renames; throws JpegError

    struct State;

private:
    void Discard();  // closes and removes the temporary file unless committed

    std::unique_ptr<State> state_;
};

}  // namespace imaging
