#pragma once
// The header of a device-independent bitmap: what follows the 14-byte file header of a BMP file,
// and what metafile records carry. Every header form in use (OS/2 1.x core headers, OS/2 2.x
// headers of 16 to 64 bytes, Windows headers of 40, 52, 56, 108 and 124 bytes) is read into one
// description of how the pixels are stored.

#include <QByteArray>

#include <array>

namespace dib {

enum class Storage {
    Indexed,    // 1, 2, 4 or 8 bits of colour-table index per pixel
    Rle8,       // run-length coded 8-bit indices
    Rle4,       // run-length coded 4-bit indices
    Bgr24,      // three bytes per pixel: blue, green, red
    BitFields,  // 16 or 32 bits per pixel, channels cut out by masks
};

struct Header {
    quint32 headerBytes = 0;
    qint32 width = 0;
    qint32 height = 0;     // rows; always positive
    bool topDown = false;  // rows are stored top row first
    int bitCount = 0;
    Storage storage = Storage::Indexed;
    // Red, green, blue and alpha masks of bit-field pixels. Plain 16- and 32-bit pixels get
    // their fixed masks (5-5-5, 8-8-8); a zero alpha mask means opaque.
    std::array<quint32, 4> masks{};
    qint64 tableAt = 0;   // the colour table, in bytes from the start of the header
    qint64 colours = 0;   // colour-table entries the header declares
    int entryBytes = 4;   // bytes per colour-table entry (3 in core headers)
};

// The most bytes of a bitmap's start that ReadHeader looks at (the longest header and four masks).
constexpr int kMaxHeaderBytes = 124 + 16;

// Reads the header at the start of data. False for a header form, bit count, compression or
// mask that is not decoded here (embedded JPEG or PNG, Huffman, 24-bit run lengths, CMYK),
// more than one plane, or an empty picture.
bool ReadHeader(const QByteArray& data, Header& header);

}  // namespace dib
