#include "png_reader.h"

#include "formats.h"
#include "pixel_policy.h"
#include "png_chunks.h"
#include "png_rows.h"
#include "png_unfilter.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <unistd.h>
#include <vector>

namespace pngreader {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kInflateBytes = std::size_t(256) << 10;  // scanlines inflated per step

// libspng keeps text and Exif chunks in memory up to limits (1000 chunks, the cache limit the
// libspng path sets); files far below both are taken here, the others left to libspng.
constexpr unsigned kMaxKeptChunks = 500;
constexpr std::uint64_t kMaxKeptBytes = std::uint64_t(64) << 20;

bool ReadData(pngchunks::Reader& reader, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const auto piece = reader.Data(size);
        if (piece.empty())
            return false;
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
        size -= piece.size();
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// What the chunks before the image data hold, as far as rows depend on it.
struct Facts {
    pngrows::Description png;
    std::uint32_t height = 0;
    std::uint16_t paletteEntries = 0;
    bool compressedChunks = false;  // iCCP, zTXt, iTXt or sPLT: only libspng judges them
    unsigned keptChunks = 0;         // text and Exif chunks libspng keeps in memory
    std::uint64_t keptBytes = 0;
};

// libspng's rules for IHDR (with the libspng path's size limits); interlaced files are not taken.
bool TakeHeader(const std::uint8_t* d, const image::Limits& limits, Facts& facts) {
    const std::uint32_t width = pngchunks::Big32(d), height = pngchunks::Big32(d + 4);
    const unsigned depth = d[8], colorType = d[9];
    if (width == 0 || height == 0 || width > pngchunks::kMaxLength || height > pngchunks::kMaxLength)
        return false;
    if (width > limits.maxSide || height > limits.maxSide)
        return false;
    bool depthOk = false;
    switch (colorType) {
    case pngrows::kGray:
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case pngrows::kPalette:
        depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case pngrows::kRgb:
    case pngrows::kGrayAlpha:
    case pngrows::kRgba:
        depthOk = depth == 8 || depth == 16;
        break;
    default:
        break;
    }
    if (!depthOk || d[10] != 0 || d[11] != 0 || d[12] != 0)
        return false;
    facts.png.width = width;
    facts.png.depth = std::uint8_t(depth);
    facts.png.colorType = std::uint8_t(colorType);
    facts.height = height;
    for (auto& entry : facts.png.palette)
        entry = {0, 0, 0, 255};
    return true;
}

bool TakePalette(pngchunks::Reader& reader, const pngchunks::Header& chunk, Facts& facts) {
    const std::uint32_t entries = chunk.length / 3;
    if (chunk.length % 3 != 0 || entries == 0 || entries > 256)
        return false;
    if (facts.png.colorType == pngrows::kPalette && entries > (1u << facts.png.depth))
        return false;
    std::uint8_t data[768];
    if (!ReadData(reader, data, chunk.length))
        return false;
    for (std::uint32_t i = 0; i < entries; ++i)
        facts.png.palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2], 255};
    facts.paletteEntries = std::uint16_t(entries);
    return true;
}

// Only a tRNS libspng keeps is taken; one it would drop leaves the file to libspng.
bool TakeTransparency(pngchunks::Reader& reader, const pngchunks::Header& chunk, Facts& facts) {
    std::uint8_t data[256];
    switch (facts.png.colorType) {
    case pngrows::kGray:
        if (chunk.length != 2 || !ReadData(reader, data, 2))
            return false;
        facts.png.trnsGray = std::uint16_t(data[0] << 8 | data[1]);
        break;
    case pngrows::kRgb:
        if (chunk.length != 6 || !ReadData(reader, data, 6))
            return false;
        for (int i = 0; i < 3; ++i)
            facts.png.trnsRgb[i] = std::uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
        break;
    case pngrows::kPalette:
        if (chunk.length == 0 || chunk.length > facts.paletteEntries || !ReadData(reader, data, chunk.length))
            return false;
        for (std::uint32_t i = 0; i < chunk.length; ++i)
            facts.png.palette[i][3] = data[i];
        break;
    default:
        return false;
    }
    facts.png.hasTrns = true;
    return true;
}

// Walks from the signature to the first IDAT chunk, whose data the reader is then at. False when
// the file is not one this reader takes.
bool WalkToImageData(pngchunks::Reader& reader, const image::Limits& limits, Facts& facts) {
    std::uint8_t signature[8];
    pngchunks::Header chunk;
    std::uint8_t ihdr[13];
    if (!reader.ReadRaw(signature, 8) || std::memcmp(signature, kSignature, 8) != 0 || !reader.Begin(chunk) ||
        !chunk.Is("IHDR") || chunk.length != 13 || !ReadData(reader, ihdr, 13) || !TakeHeader(ihdr, limits, facts) ||
        !reader.Finish())
        return false;
    try {
        policy::CheckSize(facts.png.width, facts.height, limits);
    } catch (const image::Error&) {
        return false;  // the libspng path refuses it with the same words
    }
    bool palette = false, trns = false, beforePalette = false;
    for (;;) {
        if (!reader.Begin(chunk))
            return false;
        if (chunk.Is("IDAT"))
            return facts.png.colorType != pngrows::kPalette || palette;
        if (chunk.Critical()) {
            // libspng takes one PLTE before tRNS, bKGD and hIST; IEND, IHDR and unknown
            // critical chunks here end the file for it.
            if (!chunk.Is("PLTE") || palette || beforePalette || !TakePalette(reader, chunk, facts))
                return false;
            palette = true;
        } else if (chunk.Is("tRNS")) {
            if (trns || !TakeTransparency(reader, chunk, facts))
                return false;
            trns = beforePalette = true;
        } else if (chunk.Is("bKGD") || chunk.Is("hIST")) {
            beforePalette = true;
        } else if (chunk.Is("iCCP") || chunk.Is("zTXt") || chunk.Is("iTXt") || chunk.Is("sPLT")) {
            facts.compressedChunks = true;
            ++facts.keptChunks;
        } else if (chunk.Is("tEXt") || chunk.Is("eXIf")) {
            ++facts.keptChunks;
            facts.keptBytes += chunk.length + 512;
        }
        // Every other ancillary chunk libspng checks and forgets, or skips unread.
        if (!reader.Finish() || facts.keptChunks > kMaxKeptChunks || facts.keptBytes > kMaxKeptBytes)
            return false;
    }
}

class PngSource final : public image::Source {
public:
    PngSource(std::string path, const image::Limits& limits, int fd)
        : path_(std::move(path)), limits_(limits), fd_(fd), reader_(fd) {}

    // Reads the chunks before the image data; false when this reader does not take the file.
    bool Prepare() {
        if (!WalkToImageData(reader_, limits_, facts_))
            return false;
        if (facts_.compressedChunks) {
            // The profile (and the verdict on those chunks) comes from libspng itself.
            bool trns = false;
            if (!formats::PngProfileByLibspng(path_, limits_, trns, header_.icc) || trns != facts_.png.hasTrns)
                return false;
        }
        header_.width = facts_.png.width;
        header_.height = facts_.height;
        header_.layout = pngrows::LayoutOf(facts_.png);
        header_.grayOutput = pngrows::IsGray(facts_.png);
        return true;
    }

    void ReadRows(const image::RowCallback& emit) override {
        std::uint32_t rows = 0;
        switch (Stream(emit, rows)) {
        case Outcome::Done:
        case Outcome::Stopped:
            return;
        case Outcome::Unsure:
            FromReference(emit, rows);
            return;
        }
    }

private:
    enum class Outcome { Done, Stopped, Unsure };

    // The next piece of the image data, across IDAT chunks; empty at its end or on any fault.
    std::span<const std::uint8_t> NextData() {
        for (;;) {
            const auto piece = reader_.Data(kInflateBytes);
            if (!piece.empty() || reader_.Left() > 0)
                return piece;
            pngchunks::Header chunk;
            if (!reader_.Finish() || !reader_.Begin(chunk) || !chunk.Is("IDAT"))
                return {};
        }
    }

    Outcome Stream(const image::RowCallback& emit, std::uint32_t& rows);
    // Hands one unfiltered scanline on in the row layout, into the consumer's memory where it
    // offers some; false when the consumer wants no more.
    bool HandOver(const std::uint8_t* scanline, std::size_t rowBytes, bool asStored, std::uint8_t* converted,
                  const image::RowCallback& emit) {
        std::uint8_t* out = converted;
        if (target_) {
            out = target_();
            if (!out)
                return false;
        }
        if (asStored && !target_)
            return emit(scanline);
        if (asStored)
            std::memcpy(out, scanline, rowBytes);
        else
            pngrows::Convert(facts_.png, scanline, out);
        return emit(out);
    }
    bool RestOfFile();
    void FromReference(const image::RowCallback& emit, std::uint32_t rows);

    std::string path_;
    image::Limits limits_;
    Fd fd_;
    pngchunks::Reader reader_;
    Facts facts_;
};

// zlib's own rules for the two header bytes (deflate, a window of at most 32 KB, no preset
// dictionary, the check bits), which ISA-L would take more loosely.
bool ZlibHeaderOk(std::uint8_t cmf, std::uint8_t flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

PngSource::Outcome PngSource::Stream(const image::RowCallback& emit, std::uint32_t& rows) {
    const pngrows::Description& png = facts_.png;
    const std::size_t lineBytes = pngrows::ScanlineBytes(png);
    const std::size_t stride = lineBytes + 1;
    const unsigned distance = pngrows::FilterDistance(png);
    const std::size_t rowBytes = std::size_t(png.width) * image::BytesPerPixel(header_.layout);
    const bool asStored = pngrows::SameAsScanline(png);
    const std::uint32_t height = facts_.height;

    // The two zlib header bytes, wherever the IDAT chunks split them.
    std::uint8_t zlibHeader[2];
    std::span<const std::uint8_t> piece;
    for (std::size_t got = 0; got < 2;) {
        piece = NextData();
        if (piece.empty())
            return Outcome::Unsure;
        const std::size_t take = std::min(piece.size(), 2 - got);
        std::memcpy(zlibHeader + got, piece.data(), take);
        got += take;
        piece = piece.subspan(take);
    }
    if (!ZlibHeaderOk(zlibHeader[0], zlibHeader[1]))
        return Outcome::Unsure;

    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB_NO_HDR_VER;  // header checked above; Adler-32 checked at the end
    state->next_in = const_cast<std::uint8_t*>(piece.data());
    state->avail_in = std::uint32_t(piece.size());

    const std::size_t lines = std::max<std::size_t>(1, kInflateBytes / stride);
    std::vector<std::uint8_t> window(lines * stride);
    std::vector<std::uint8_t> above(lineBytes, 0);  // the row before the window's first
    std::vector<std::uint8_t> converted(target_ || asStored ? 0 : rowBytes);
    const std::uint64_t imageBytes = std::uint64_t(height) * stride;
    std::uint64_t inflated = 0;
    std::size_t filled = 0, done = 0;  // bytes in the window, of which whole rows handed on

    auto needInput = [&]() {
        if (state->avail_in > 0)
            return true;
        piece = NextData();
        state->next_in = const_cast<std::uint8_t*>(piece.data());
        state->avail_in = std::uint32_t(piece.size());
        return !piece.empty();
    };

    while (rows < height) {
        if (filled == window.size()) {
            std::memcpy(above.data(), window.data() + filled - lineBytes, lineBytes);
            filled = done = 0;
        }
        if (!needInput())
            return Outcome::Unsure;
        state->next_out = window.data() + filled;
        state->avail_out = std::uint32_t(std::min<std::uint64_t>(window.size() - filled, imageBytes - inflated));
        const std::uint32_t room = state->avail_out, before = state->avail_in;
        if (isal_inflate(state.get()) < 0)
            return Outcome::Unsure;
        const std::uint32_t got = room - state->avail_out;
        if (got == 0 && state->avail_in == before)
            return Outcome::Unsure;  // no progress: the stream has ended
        filled += got;
        inflated += got;
        pngunfilter::ClearUpperVectorHalves();
        // Whole rows: unfiltered two at a time where they can be, then handed on in order.
        while (filled - done >= stride) {
            std::uint8_t* line = window.data() + done;
            const std::uint8_t* prev = done == 0 ? above.data() : line - stride + 1;
            if (line[0] > 4)
                return Outcome::Unsure;
            const bool pair = filled - done >= 2 * stride && line[stride] <= 4;
            if (pair)
                pngunfilter::UnfilterPair(line[0], line + 1, prev, line[stride], line + stride + 1, lineBytes, distance);
            else
                pngunfilter::Unfilter(line[0], line + 1, prev, lineBytes, distance);
            for (int k = 0; k < (pair ? 2 : 1); ++k) {
                if (!HandOver(line + 1 + k * stride, rowBytes, asStored, converted.data(), emit))
                    return Outcome::Stopped;
                ++rows;
            }
            done += (pair ? 2 : 1) * stride;
        }
    }

    // The stream must end right after the image: no more output, Adler-32 right.
    std::uint8_t spare[64];
    while (state->block_state != ISAL_BLOCK_FINISH) {
        if (!needInput())
            return Outcome::Unsure;
        state->next_out = spare;
        state->avail_out = sizeof spare;
        const std::uint32_t before = state->avail_in;
        if (isal_inflate(state.get()) < 0 || state->avail_out != sizeof spare)
            return Outcome::Unsure;
        if (state->block_state != ISAL_BLOCK_FINISH && state->avail_in == before)
            return Outcome::Unsure;
    }
    return RestOfFile() ? Outcome::Done : Outcome::Unsure;
}

// The rest of the IDAT chunk the stream ended in and everything up to IEND, by libspng's rules
// for chunks after the image data; false wherever the outcome is not plainly libspng's "fine".
bool PngSource::RestOfFile() {
    if (!reader_.Finish())
        return false;
    bool afterImageData = true;
    for (;;) {
        pngchunks::Header chunk;
        if (!reader_.Begin(chunk))
            return false;
        if (chunk.Is("IDAT")) {
            // libspng skips IDAT chunks that follow the ones it read, but no later ones.
            if (!afterImageData || !reader_.Finish())
                return false;
            continue;
        }
        afterImageData = false;
        if (chunk.Is("IEND"))
            return chunk.length == 0 && reader_.Finish();
        if (chunk.Critical() || chunk.Is("zTXt") || chunk.Is("iTXt"))
            return false;
        if (chunk.Is("tEXt") || chunk.Is("eXIf")) {
            // Kept in memory by libspng, counted with those before the image data.
            if (facts_.compressedChunks)
                return false;
            ++facts_.keptChunks;
            facts_.keptBytes += chunk.length + 512;
            if (facts_.keptChunks > kMaxKeptChunks || facts_.keptBytes > kMaxKeptBytes)
                return false;
        }
        if (!reader_.Finish())
            return false;
    }
}

// Lets the libspng path read the file and decide: the rows already handed on are skipped.
void PngSource::FromReference(const image::RowCallback& emit, std::uint32_t rows) {
    auto reference = formats::OpenPngLibspng(path_, limits_);
    const image::Header& theirs = reference->header();
    if (theirs.width != header_.width || theirs.height != header_.height || theirs.layout != header_.layout ||
        theirs.grayOutput != header_.grayOutput || theirs.icc != header_.icc)
        throw image::Error("PNG: the two PNG readers disagree about this file's header");
    std::uint32_t skipped = 0;
    reference->ReadRows([&](const std::uint8_t* row) { return skipped++ < rows || emit(row); });
}

}  // namespace

std::unique_ptr<image::Source> Open(const std::string& path, const image::Limits& limits) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto source = std::make_unique<PngSource>(path, limits, fd);
    if (!source->Prepare())
        return nullptr;
    return source;
}

}  // namespace pngreader
