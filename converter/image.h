#pragma once
// What every input format hands to the shared pixel policy: the size and pixel layout of the
// stored rows, the orientation to apply, the embedded colour profile, what the file says about
// the picture (for the JPEG's EXIF), and the rows themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace image {

// A conversion failure; the text says what failed and why (without the file name).
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A decoder library that died on the file (it runs apart, so the tool itself survives).
struct DecoderCrash : Error {
    using Error::Error;
};

// Pixel layout of a stored row. 16-bit samples are in host byte order. "Premul" rows carry
// alpha that is already multiplied into the colour.
enum class Layout {
    Gray8, Gray16, GrayA8, GrayA16,
    Rgb8, Rgb16, Rgba8, Rgba16, Rgba8Premul, Rgba16Premul,
    GrayA8Premul, GrayA16Premul,
    Cmyk8, Cmyk16,
};

std::size_t BytesPerPixel(Layout layout);

// Guards against absurd or hostile headers; see pixel_policy.cpp for the values.
struct Limits {
    std::uint32_t maxSide = 65500;               // the most a JPEG frame can hold
    std::uint64_t maxHeldBytes = std::uint64_t(1) << 30;  // whole-image buffers
};

// What the file says about the picture besides its pixels: an EXIF block as a TIFF structure (byte
// order mark first, no "Exif" header), empty when the file says nothing, and what was found but
// left out, with the reason (shown with --verbose).
struct Metadata {
    std::vector<std::uint8_t> exif;
    std::vector<std::string> notes;
};

struct Header {
    std::uint32_t width = 0;   // of the stored rows
    std::uint32_t height = 0;
    Layout layout = Layout::Rgb8;
    bool grayOutput = false;   // the JPEG gets one component
    int orientation = 1;       // TIFF/EXIF orientation 1..8 still to apply
    std::vector<std::uint8_t> icc;
    Metadata metadata;
};

// Receives one stored row; returns false when the consumer wants no more rows.
using RowCallback = std::function<bool(const std::uint8_t* row)>;

// One opened input. The header is read when the source is opened; ReadRows streams the rows
// top to bottom in stored order and throws image::Error when the data is bad.
// Hands out the memory the next stored row may be decoded into; nullptr stops the reading.
using RowTarget = std::function<std::uint8_t*()>;

class Source {
public:
    virtual ~Source() = default;
    const Header& header() const { return header_; }
    virtual void ReadRows(const RowCallback& emit) = 0;
    // Readers that can decode straight into the consumer's memory ask `target` for each row and
    // pass that same pointer to emit; the others ignore it.
    void SetRowTarget(RowTarget target) { target_ = std::move(target); }
    // For metadata that is read apart from the pixels.
    void SetMetadata(Metadata metadata) { header_.metadata = std::move(metadata); }

protected:
    Header header_;
    RowTarget target_;
};

}  // namespace image
