// PNG through libspng: every colour type and bit depth; rows stream unless the file is
// interlaced; gamma is left as it is; tRNS and alpha go to the pixel policy. Our own reader
// (png_reader.h) takes the common layouts first; this path is the reference it must match.

#include "formats.h"
#include "pixel_policy.h"
#include "png_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spng.h>

namespace formats {
namespace {

// The eight bytes every PNG file begins with; LooksLikePng compares a file's head against them.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string SpngError(const char* step, int code) {
    return std::string("PNG ") + step + ": " + spng_strerror(code);
}

void Configure(spng_ctx* ctx, std::FILE* file, const image::Limits& limits) {
    // The same maxSide bounds both width and height, so libspng refuses an oversized header before
    // any pixels are decoded.
    spng_set_image_limits(ctx, limits.maxSide, limits.maxSide);
    // This caps any single chunk at 64 MiB and the chunk data libspng keeps at 128 MiB, so
    // metadata cannot grow without bound.
    spng_set_chunk_limits(ctx, std::size_t(64) << 20, std::size_t(128) << 20);
    spng_set_png_file(ctx, file);
}

class PngSource final : public image::Source {
public:
    PngSource(const std::string& path, const image::Limits& limits) : limits_(limits) {
        // The "e" mode flag is glibc's close-on-exec, so the descriptor is not inherited by
        // processes started later.
        file_.reset(std::fopen(path.c_str(), "rbe"));
        if (!file_)
            throw image::Error(std::string("cannot open it: ") + std::strerror(errno));
        // A 256 KiB fully buffered stream cuts the number of reads for the many small chunk reads
        // that libspng makes.
        std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 18);
        ctx_.reset(spng_ctx_new(0));
        if (!ctx_)
            throw image::Error("out of memory");
        Configure(ctx(), file_.get(), limits);

        spng_ihdr ihdr{};
        if (const int rc = spng_get_ihdr(ctx(), &ihdr))
            throw image::Error(SpngError("header", rc));
        // Size limits are checked before the layout is chosen, so an oversized image fails before
        // any decode setup.
        policy::CheckSize(ihdr.width, ihdr.height, limits);
        interlaced_ = ihdr.interlace_method != 0;

        spng_trns trns{};
        // A tRNS chunk turns a layout without alpha into one with alpha, so the transparent key
        // colour or palette entries reach the pixel policy as alpha.
        const bool hasTrns = spng_get_trns(ctx(), &trns) == 0;
        const bool deep = ihdr.bit_depth == 16;
        header_.width = ihdr.width;
        header_.height = ihdr.height;
        // The switch pairs a libspng output format with the matching Layout. For example, 8-bit
        // grey without tRNS gives G8/Gray8, and 16-bit RGB without tRNS keeps the file's own
        // format (SPNG_FMT_PNG) as Rgb16.
        switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            header_.grayOutput = true;
            if (hasTrns)
                Choose(deep ? SPNG_FMT_GA16 : SPNG_FMT_GA8, deep ? image::Layout::GrayA16 : image::Layout::GrayA8);
            else
                Choose(deep ? SPNG_FMT_PNG : SPNG_FMT_G8, deep ? image::Layout::Gray16 : image::Layout::Gray8);
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            header_.grayOutput = true;
            Choose(deep ? SPNG_FMT_GA16 : SPNG_FMT_GA8, deep ? image::Layout::GrayA16 : image::Layout::GrayA8);
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            if (hasTrns)
                Choose(deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, deep ? image::Layout::Rgba16 : image::Layout::Rgba8);
            else
                Choose(deep ? SPNG_FMT_PNG : SPNG_FMT_RGB8, deep ? image::Layout::Rgb16 : image::Layout::Rgb8);
            break;
        // Palette images are always expanded to 8-bit RGB or RGBA, whatever their index depth.
        case SPNG_COLOR_TYPE_INDEXED:
            if (hasTrns)
                Choose(SPNG_FMT_RGBA8, image::Layout::Rgba8);
            else
                Choose(SPNG_FMT_RGB8, image::Layout::Rgb8);
            break;
        // Every other colour type, truecolour with alpha among them, decodes as RGBA at 8 or 16
        // bits.
        default:
            Choose(deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, deep ? image::Layout::Rgba16 : image::Layout::Rgba8);
            break;
        }

        spng_iccp iccp{};
        // The profile is copied only when the chunk is present and non-empty; otherwise icc stays
        // empty.
        if (spng_get_iccp(ctx(), &iccp) == 0 && iccp.profile && iccp.profile_len > 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(iccp.profile);
            header_.icc.assign(bytes, bytes + iccp.profile_len);
        }
    }

    void ReadRows(const image::RowCallback& emit) override {
        // Transparency is applied only for the alpha layouts chosen above, which are exactly those
        // picked for tRNS or for an alpha channel.
        const int flags = header_.layout == image::Layout::GrayA8 || header_.layout == image::Layout::GrayA16 ||
                                  header_.layout == image::Layout::Rgba8 || header_.layout == image::Layout::Rgba16
                              ? SPNG_DECODE_TRNS
                              : 0;
        const std::size_t rowBytes = std::size_t(header_.width) * image::BytesPerPixel(header_.layout);
        if (interlaced_) {
            // Interlaced passes cover the whole image, so it is decoded whole.
            std::size_t size = 0;
            if (const int rc = spng_decoded_image_size(ctx(), format_, &size))
                throw image::Error(SpngError("size", rc));
            // The whole decoded image is checked against the memory limits before it is allocated.
            policy::CheckHeldBytes(size, limits_, "an interlaced PNG");
            // Left uninitialised: pages are touched only as far as the data reaches.
            std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
            if (const int rc = spng_decode_image(ctx(), pixels.get(), size, format_, flags))
                throw image::Error(SpngError("data", rc));
            for (std::uint32_t y = 0; y < header_.height; ++y)
                if (!emit(pixels.get() + y * rowBytes))
                    return;
            return;
        }
        // Progressive mode only prepares the decode; the rows are then pulled one at a time below.
        if (const int rc = spng_decode_image(ctx(), nullptr, 0, format_, flags | SPNG_DECODE_PROGRESSIVE))
            throw image::Error(SpngError("data", rc));
        // With a row target, rows decode straight into the caller's slots, so no local buffer is
        // needed.
        std::vector<std::uint8_t> row(target_ ? 0 : rowBytes);
        for (std::uint32_t y = 0; y < header_.height; ++y) {
            std::uint8_t* out = target_ ? target_() : row.data();
            // A null slot ends reading at once, without reading the trailing chunks or checking
            // their checksum.
            if (!out)
                return;
            const int rc = spng_decode_row(ctx(), out, rowBytes);
            // libspng reports end of image on the last row; that return code is accepted only
            // there.
            if (rc != 0 && !(rc == SPNG_EOI && y + 1 == header_.height))
                throw image::Error(SpngError("data", rc));
            if (!emit(out))
                return;
        }
        // The last image chunk's checksum comes after the last row; read through to the end.
        if (const int rc = spng_decode_chunks(ctx()))
            throw image::Error(SpngError("data", rc));
    }

private:
    void Choose(int format, image::Layout layout) {
        format_ = format;
        header_.layout = layout;
        // Check the pairing now, so a format libspng cannot produce falls back to RGBA.
        std::size_t size = 0;
        // A failed size query means libspng cannot produce this format at this bit depth, so the
        // choice falls back to RGBA at the file's depth.
        if (spng_decoded_image_size(ctx(), format_, &size) != 0) {
            spng_ihdr ihdr{};
            spng_get_ihdr(ctx(), &ihdr);
            const bool deep = ihdr.bit_depth == 16;
            format_ = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
            header_.layout = deep ? image::Layout::Rgba16 : image::Layout::Rgba8;
        }
    }

    image::Limits limits_;
    spng_ctx* ctx() const { return ctx_.get(); }

    // ctx_ is declared after file_, so it is destroyed first, and the context is freed before the
    // file it reads is closed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx_{nullptr, spng_ctx_free};
    int format_ = SPNG_FMT_RGBA8;
    bool interlaced_ = false;
};

}  // namespace

bool LooksLikePng(const std::uint8_t* head, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<image::Source> OpenPngLibspng(const std::string& path, const image::Limits& limits) {
    return std::make_unique<PngSource>(path, limits);
}

// Only probes the header chunks and decodes no pixels. It returns false when the file or the
// context cannot be made, or when reading iCCP fails for any reason other than the chunk being
// absent. profile and hasTrns are set only on success.
bool PngProfileByLibspng(const std::string& path, const image::Limits& limits, bool& hasTrns,
                         std::vector<std::uint8_t>& profile) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!file || !ctx)
        return false;
    Configure(ctx.get(), file.get(), limits);
    spng_iccp iccp{};
    const int rc = spng_get_iccp(ctx.get(), &iccp);
    if (rc != 0 && rc != SPNG_ECHUNKAVAIL)
        return false;
    profile.clear();
    if (rc == 0 && iccp.profile && iccp.profile_len > 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        profile.assign(bytes, bytes + iccp.profile_len);
    }
    spng_trns trns{};
    hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
    return true;
}

std::unique_ptr<image::Source> OpenPng(const std::string& path, const image::Limits& limits) {
    // PICTAVOR_PNG_READER=libspng keeps our reader out (benchmarks, tests of the reference path).
    const char* reader = std::getenv("PICTAVOR_PNG_READER");
    // The project's own reader is tried first unless the variable is exactly "libspng"; when it
    // returns nothing, libspng handles the file.
    if (!reader || std::strcmp(reader, "libspng") != 0)
        if (auto own = pngreader::Open(path, limits))
            return own;
    return OpenPngLibspng(path, limits);
}

}  // namespace formats
