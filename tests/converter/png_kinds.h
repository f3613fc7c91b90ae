#pragma once
// Generated PNG files of every kind the converter's PNG readers meet: each colour type and bit
// depth, with and without tRNS, every row filter, odd widths, image data split over many IDAT
// chunks, profile and text chunks, and damaged files (checksums, early ends, data past the
// image). Built in memory with zlib, so every byte of the layout is chosen here. No Qt: the
// converter's fuzz seed writer uses it too.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace pngkinds {

enum class Damage {
    None,
    TruncatedInData,     // the file ends inside the image data
    IdatCrc,             // the last IDAT chunk's CRC is wrong
    AncillaryCrc,        // a tEXt chunk before the image data has a wrong CRC
    Adler,               // the zlib checksum is wrong
    NoAdler,             // the zlib stream stops before its checksum
    ExtraRows,           // the zlib stream holds more scanlines than the image
    ShortData,           // the zlib stream holds fewer scanlines than the image
    BadFilter,           // a filter byte of 5 in the middle row
    NoIend,              // the file ends after the image data
    ChunkAfterIend,      // junk after IEND
    IdatAfterText,       // an IDAT chunk after a tEXt chunk that follows the image data
    TrailingEmptyBlocks, // the stream ends with an empty stored and an empty final block
};

struct Kind {
    std::string name;
    std::uint8_t colorType = 2;  // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    std::uint8_t depth = 8;
    std::uint32_t width = 37, height = 23;
    bool trns = false;
    int filter = -1;             // 0..4 for every row, -1 for row y using filter y % 5
    int level = 6;               // zlib level; 0 gives stored blocks
    std::size_t idatBytes = 0;   // image data split into IDAT chunks of this size (0: one chunk)
    bool interlaced = false;     // Adam7
    bool profile = false;        // an iCCP chunk
    bool texts = false;          // gAMA, tEXt (and zTXt) before the data, tIME and tEXt after it
    bool compressedText = true;  // the zTXt chunk among the texts
    Damage damage = Damage::None;

    // Our reader takes the file and reads it to the end alone: no chunk it leaves to libspng, no
    // damage it leaves libspng to judge.
    bool ReadAlone() const {
        return !interlaced && !(texts && compressedText) &&
               (damage == Damage::None || damage == Damage::ChunkAfterIend || damage == Damage::TrailingEmptyBlocks);
    }
};

namespace detail {

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data,
                  bool badCrc = false) {
    Put32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    Put32(out, std::uint32_t(crc ^ (badCrc ? 1 : 0)));
}

inline std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& raw, int level) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
    out.resize(size);
    return out;
}

// Deflates row by row with a full flush after each, then finishes with an empty final block.
inline std::vector<std::uint8_t> CompressFlushed(const std::vector<std::uint8_t>& raw, std::size_t stride) {
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<std::uint8_t> out(compressBound(uLong(raw.size())) + raw.size() / stride * 16 + 64);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    for (std::size_t at = 0; at < raw.size(); at += stride) {
        z.next_in = const_cast<std::uint8_t*>(raw.data() + at);
        z.avail_in = uInt(stride);
        deflate(&z, Z_FULL_FLUSH);
    }
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline int Channels(std::uint8_t colorType) {
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

inline std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one row (of `bytes` bytes, pixels `bpp` apart) against the unfiltered row above.
inline void FilterRow(int filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                      std::size_t bpp, std::uint8_t* out) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        int predictor = 0;
        switch (filter) {
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = PaethPredictor(a, b, c); break;
        default: break;
        }
        out[i] = std::uint8_t(row[i] - predictor);
    }
}

// A smooth picture with some noise, so every filter sees varied values; 16-bit samples use
// both bytes.
inline std::uint16_t SampleAt(const Kind& kind, std::uint32_t x, std::uint32_t y, int channel) {
    std::uint32_t h = x * 2654435761u ^ y * 40503u ^ std::uint32_t(channel) * 97u;
    h ^= h >> 13;
    const std::uint32_t smooth = (x * 255 / kind.width + y * 127 / kind.height + std::uint32_t(channel) * 50) & 0xFF;
    const std::uint32_t noisy = (smooth + (h & 7)) & 0xFF;
    if (kind.depth == 16)
        return std::uint16_t(noisy << 8 | ((h >> 5) & 0xFF));
    if (kind.depth < 8 || kind.colorType == 3)
        return std::uint16_t((x + y * 3 + std::uint32_t(channel)) % (1u << (kind.depth < 8 ? kind.depth : 6)));
    return std::uint16_t(noisy);
}

// The pixels at columns first, first + step, ... of row y, packed as stored.
inline std::vector<std::uint8_t> PackedRow(const Kind& kind, std::uint32_t y, std::uint32_t first = 0,
                                           std::uint32_t step = 1) {
    const int channels = Channels(kind.colorType);
    const std::uint32_t count = first < kind.width ? (kind.width - first + step - 1) / step : 0;
    const std::size_t bytes = (std::size_t(count) * channels * kind.depth + 7) / 8;
    std::vector<std::uint8_t> row(bytes, 0);
    std::size_t bit = 0;
    for (std::uint32_t x = first; x < kind.width; x += step)
        for (int c = 0; c < channels; ++c) {
            const std::uint16_t v = SampleAt(kind, x, y, c);
            if (kind.depth == 16) {
                row[bit / 8] = std::uint8_t(v >> 8);
                row[bit / 8 + 1] = std::uint8_t(v);
            } else if (kind.depth == 8) {
                row[bit / 8] = std::uint8_t(v);
            } else {
                row[bit / 8] |= std::uint8_t(v << (8 - kind.depth - bit % 8));
            }
            bit += kind.depth;
        }
    return row;
}

// The scanlines of rows y = first, first + step, ... (columns as PackedRow), each with its filter
// byte; row number n of them takes filter n % 5 unless the kind fixes one.
inline void AppendScanlines(const Kind& kind, std::uint32_t rows, std::uint32_t firstRow, std::uint32_t rowStep,
                            std::uint32_t firstColumn, std::uint32_t columnStep, std::vector<std::uint8_t>& raw) {
    const std::size_t bpp = std::max<std::size_t>(1, std::size_t(Channels(kind.colorType)) * kind.depth / 8);
    std::vector<std::uint8_t> above;
    std::uint32_t n = 0;
    for (std::uint32_t y = firstRow; y < rows; y += rowStep, ++n) {
        const std::vector<std::uint8_t> row = PackedRow(kind, y % kind.height, firstColumn, columnStep);
        if (row.empty())
            return;
        above.resize(row.size(), 0);
        std::vector<std::uint8_t> filtered(row.size());
        int filter = kind.filter >= 0 ? kind.filter : int(n % 5);
        FilterRow(filter, row.data(), above.data(), row.size(), bpp, filtered.data());
        if (kind.damage == Damage::BadFilter && y == kind.height / 2)
            filter = 5;
        raw.push_back(std::uint8_t(filter));
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        above = row;
    }
}

}  // namespace detail

// The whole file.
inline std::vector<std::uint8_t> Write(const Kind& kind) {
    using namespace detail;
    std::uint32_t rows = kind.height;
    if (kind.damage == Damage::ExtraRows)
        rows += 2;
    if (kind.damage == Damage::ShortData)
        rows -= 2;
    std::vector<std::uint8_t> raw;
    if (kind.interlaced) {
        const std::uint32_t passes[7][4] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                            {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
        for (const auto& pass : passes)
            AppendScanlines(kind, rows, pass[0], pass[1], pass[2], pass[3], raw);
    } else {
        AppendScanlines(kind, rows, 0, 1, 0, 1, raw);
    }
    const std::size_t lineBytes = (std::size_t(kind.width) * Channels(kind.colorType) * kind.depth + 7) / 8;
    std::vector<std::uint8_t> stream = kind.damage == Damage::TrailingEmptyBlocks
                                           ? CompressFlushed(raw, lineBytes + 1)
                                           : Compress(raw, kind.level);
    if (kind.damage == Damage::Adler)
        stream.back() ^= 0x40;
    if (kind.damage == Damage::NoAdler)
        stream.resize(stream.size() - 4);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, kind.width);
    Put32(ihdr, kind.height);
    ihdr.insert(ihdr.end(), {kind.depth, kind.colorType, 0, 0, std::uint8_t(kind.interlaced ? 1 : 0)});
    Chunk(png, "IHDR", ihdr);
    if (kind.texts) {
        Chunk(png, "gAMA", {0, 0, 0xB1, 0x8F});
        Chunk(png, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'k', 'i', 'n', 'd', 's'});
        if (kind.compressedText) {
            const std::vector<std::uint8_t> text = Compress({'a', 'b', 'c', 'a', 'b', 'c'}, 9);
            std::vector<std::uint8_t> ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
            ztxt.insert(ztxt.end(), text.begin(), text.end());
            Chunk(png, "zTXt", ztxt);
        }
    }
    if (kind.damage == Damage::AncillaryCrc)
        Chunk(png, "tEXt", {'A', 0, 'b'}, true);
    if (kind.profile) {
        std::vector<std::uint8_t> profile(560);
        for (std::size_t i = 0; i < profile.size(); ++i)
            profile[i] = std::uint8_t(i * 7);
        std::memcpy(profile.data() + 16, kind.colorType == 0 || kind.colorType == 4 ? "GRAY" : "RGB ", 4);
        const std::vector<std::uint8_t> packed = Compress(profile, 9);
        std::vector<std::uint8_t> iccp = {'t', 'e', 's', 't', 0, 0};
        iccp.insert(iccp.end(), packed.begin(), packed.end());
        Chunk(png, "iCCP", iccp);
    }
    if (kind.colorType == 3) {
        std::vector<std::uint8_t> palette;
        const unsigned entries = kind.depth < 8 ? (1u << kind.depth) : 64;
        for (unsigned i = 0; i < entries; ++i)
            palette.insert(palette.end(), {std::uint8_t(i * 4), std::uint8_t(255 - i * 3), std::uint8_t(i * i)});
        Chunk(png, "PLTE", palette);
    }
    if (kind.trns) {
        if (kind.colorType == 0) {
            const std::uint16_t key = SampleAt(kind, 3, 1, 0);
            Chunk(png, "tRNS", {std::uint8_t(key >> 8), std::uint8_t(key)});
        } else if (kind.colorType == 2) {
            std::vector<std::uint8_t> key;
            for (int c = 0; c < 3; ++c) {
                const std::uint16_t v = SampleAt(kind, 5, 2, c);
                key.insert(key.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
            }
            Chunk(png, "tRNS", key);
        } else if (kind.colorType == 3) {
            std::vector<std::uint8_t> alphas = {0, 40, 128, 200, 255, 7};
            alphas.resize(std::min<std::size_t>(alphas.size(), kind.depth < 8 ? (1u << kind.depth) : 64));
            Chunk(png, "tRNS", alphas);
        }
    }
    const std::size_t piece = kind.idatBytes ? kind.idatBytes : stream.size();
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t size = std::min(piece, stream.size() - at);
        const bool last = at + size >= stream.size();
        Chunk(png, "IDAT", std::vector<std::uint8_t>(stream.begin() + long(at), stream.begin() + long(at + size)),
              last && kind.damage == Damage::IdatCrc);
    }
    if (kind.texts) {
        Chunk(png, "tIME", {0x07, 0xE8, 1, 2, 3, 4, 5});
        Chunk(png, "tEXt", {'A', 'f', 't', 'e', 'r', 0, 'x'});
    }
    if (kind.damage == Damage::IdatAfterText) {
        Chunk(png, "tEXt", {'L', 'a', 't', 'e', 0, 'y'});
        Chunk(png, "IDAT", {1, 2, 3});
    }
    if (kind.damage == Damage::TruncatedInData) {
        png.resize(png.size() - (stream.size() / 2 + 12));
        return png;
    }
    if (kind.damage != Damage::NoIend)
        Chunk(png, "IEND", {});
    if (kind.damage == Damage::ChunkAfterIend)
        png.insert(png.end(), {'j', 'u', 'n', 'k'});
    return png;
}

// Every kind: each colour type and depth with and without tRNS, each filter, and the damaged ones.
inline std::vector<Kind> AllKinds() {
    std::vector<Kind> kinds;
    struct Layout {
        std::uint8_t colorType, depth;
        bool trns;
    };
    const Layout layouts[] = {
        {0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false},
        {0, 1, true},  {0, 4, true},  {0, 8, true},  {0, 16, true},
        {2, 8, false}, {2, 16, false}, {2, 8, true},  {2, 16, true},
        {3, 1, false}, {3, 2, false}, {3, 4, false}, {3, 8, false}, {3, 2, true}, {3, 8, true},
        {4, 8, false}, {4, 16, false}, {6, 8, false}, {6, 16, false},
    };
    for (const Layout& layout : layouts) {
        Kind kind;
        kind.colorType = layout.colorType;
        kind.depth = layout.depth;
        kind.trns = layout.trns;
        kind.name = "type " + std::to_string(layout.colorType) + " depth " + std::to_string(layout.depth) +
                    (layout.trns ? " tRNS" : "");
        kinds.push_back(kind);
    }
    const char* filterNames[] = {"none", "sub", "up", "average", "paeth"};
    for (std::uint8_t colorType : {2, 6}) {
        for (std::uint8_t depth : {8, 16}) {
            for (int filter = 0; filter <= 4; ++filter) {
                Kind kind;
                kind.colorType = colorType;
                kind.depth = depth;
                kind.filter = filter;
                kind.width = 1 + std::uint32_t(filter) * 29;
                kind.name = std::string(colorType == 2 ? "rgb " : "rgba ") + std::to_string(depth) + " " +
                            filterNames[filter] + " width " + std::to_string(kind.width);
                kinds.push_back(kind);
            }
        }
    }
    auto variant = [&](const std::string& name, auto change) {
        Kind kind;
        kind.name = name;
        change(kind);
        kinds.push_back(kind);
    };
    variant("stored blocks, 1-byte IDAT chunks", [](Kind& k) { k.level = 0; k.idatBytes = 1; });
    variant("IDAT chunks of 7 bytes", [](Kind& k) { k.idatBytes = 7; k.width = 301; k.height = 97; });
    variant("wide picture in 8 KB chunks", [](Kind& k) { k.width = 3001; k.height = 40; k.idatBytes = 8192; });
    variant("iCCP profile", [](Kind& k) { k.profile = true; });
    variant("gray iCCP profile", [](Kind& k) { k.profile = true; k.colorType = 0; });
    variant("text chunks", [](Kind& k) { k.texts = true; k.compressedText = false; });
    variant("text chunks with zTXt", [](Kind& k) { k.texts = true; });
    variant("interlaced", [](Kind& k) { k.interlaced = true; });
    const std::pair<const char*, Damage> damages[] = {
        {"truncated in the image data", Damage::TruncatedInData},
        {"bad CRC of the last IDAT", Damage::IdatCrc},
        {"bad CRC of a text chunk", Damage::AncillaryCrc},
        {"bad Adler-32", Damage::Adler},
        {"no Adler-32", Damage::NoAdler},
        {"data past the image", Damage::ExtraRows},
        {"data ending early", Damage::ShortData},
        {"filter byte 5", Damage::BadFilter},
        {"no IEND", Damage::NoIend},
        {"junk after IEND", Damage::ChunkAfterIend},
        {"IDAT after a late text chunk", Damage::IdatAfterText},
        {"empty blocks at the end", Damage::TrailingEmptyBlocks},
    };
    for (const auto& damage : damages)
        variant(damage.first, [&](Kind& k) { k.damage = damage.second; k.idatBytes = 100; });
    return kinds;
}

}  // namespace pngkinds
