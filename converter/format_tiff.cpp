// TIFF through libtiff, one page (the first unless another is asked for). Plain strip images of
// the common kinds (gray and palette of 1 to 8 bits, 16-bit gray, 8/16-bit RGB with or without
// alpha, 8/16-bit CMYK, JPEG) stream scanline by scanline, or strip by strip when each sample
// lies in a plane of its own; every other kind (tiles, YCbCr, old JPEG, odd depths) goes through
// libtiff's RGBA reader one strip or tile row at a time.

#include "formats.h"
#include "pixel_policy.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tiffio.h>

namespace formats {
namespace {

// TIFFRGBAImageGet packs each pixel into a uint32 with red in the low byte. Only on a
// little-endian host do the bytes in memory read R, G, B, A, as ReadRgbaBands hands them on.
static_assert(std::endian::native == std::endian::little, "RGBA rasters are read as R, G, B, A bytes");

// Largest single buffer libtiff may allocate for one file.
constexpr tmsize_t kMaxLibtiffAlloc = tmsize_t(256) << 20;

// More samples per pixel than any colour model with its extra channels uses: such a directory
// is damaged, and its rows would be absurdly wide.
constexpr std::uint16_t kMaxSamplesPerPixel = 64;

// Only the first error is kept: later messages do not overwrite it until the string is cleared.
// vsnprintf cuts each message to 511 characters.
int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* last = static_cast<std::string*>(user);
    if (last->empty())
        *last = std::string(module ? module : "TIFF") + ": " + text;
    return 1;
}

// Warnings are dropped and never reach lastError_, so they cannot fail a row in CheckDecoded.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens quietly; errors land in *lastError.
TiffPtr OpenQuiet(const std::string& path, std::string* lastError) {
    // The options carry the 256 MiB cap on any one libtiff allocation, plus handlers that collect
    // errors into *lastError and discard warnings.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    // "m": read, not map, so a large file's pages do not count against memory.
    TiffPtr tif(TIFFOpenExt(path.c_str(), "rm", options));
    TIFFOpenOptionsFree(options);
    return tif;
}

class TiffSource final : public image::Source {
public:
    TiffSource(const std::string& path, const image::Limits& limits, int page) : limits_(limits) {
        tif_ = OpenQuiet(path, &lastError_);
        if (!tif_)
            throw image::Error(Reason("cannot read the TIFF header"));
        TIFF* tif = tif_.get();
        // Directories count from zero, and directory 0 is already current after opening, so only
        // pages above 1 move. Page 3 asks for directory 2. If the file has 2 directories, the
        // error reads "it has only 2 pages".
        if (page > 1 && !TIFFSetDirectory(tif, tdir_t(page - 1))) {
            const tdir_t pages = TIFFNumberOfDirectories(tif);
            if (tdir_t(page) > pages)
                throw image::Error("it has only " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
            throw image::Error(Reason("cannot read the directory of page " + std::to_string(page)));
        }
        std::uint16_t samples = 1;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        if (samples == 0 || samples > kMaxSamplesPerPixel)
            throw image::Error("the TIFF claims " + std::to_string(samples) + " samples per pixel; at most " +
                               std::to_string(kMaxSamplesPerPixel) + " are read");
        std::uint32_t width = 0, height = 0;
        // Missing tags leave width or height at 0, which policy::CheckSize then judges.
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        policy::CheckSize(width, height, limits);
        header_.width = width;
        header_.height = height;

        std::uint16_t bits = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
        std::uint16_t compression = COMPRESSION_NONE, inkset = INKSET_CMYK, orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        // With no photometric tag, 3 or more samples are taken as RGB, and fewer as min-is-black
        // gray.
        if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric_))
            photometric_ = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        bits_ = bits;
        samples_ = samples;
        header_.orientation = orientation;

        std::uint16_t extraCount = 0;
        std::uint16_t* extraKinds = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
        // Like libtiff's own reader: an unspecified extra sample on RGB counts as associated alpha.
        const int alpha = extraCount == 0 ? -1 : extraKinds[0];
        // Only the first extra sample decides alpha. Gray with 2 samples and an unspecified extra
        // counts as neither premultiplied nor straight, so that extra sample is dropped.
        const bool premul = alpha == EXTRASAMPLE_ASSOCALPHA || (alpha == EXTRASAMPLE_UNSPECIFIED && samples > 3);
        const bool straight = alpha == EXTRASAMPLE_UNASSALPHA;

        std::uint32_t iccSize = 0;
        void* icc = nullptr;
        // Copied, since the pointer belongs to libtiff's current directory.
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0)
            header_.icc.assign(static_cast<const std::uint8_t*>(icc), static_cast<const std::uint8_t*>(icc) + iccSize);

        // Min-is-white counts as gray as well; its values are inverted later through invert_.
        const bool gray = photometric_ == PHOTOMETRIC_MINISBLACK || photometric_ == PHOTOMETRIC_MINISWHITE;
        header_.grayOutput = gray;

        // Each sample in a plane of its own: read strip by strip and put together row by row.
        const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
        // The native paths need strips, unsigned or void samples, a codec other than old JPEG, and
        // a depth of 1, 2, 4, 8 or 16 bits; everything else goes through Rgba().
        const bool plain = !TIFFIsTiled(tif) && (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID) &&
                           compression != COMPRESSION_OJPEG &&
                           (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
        // Colour channels and whether one alpha sample follows them.
        int colours = 0;
        if (gray)
            colours = 1;
        else if (photometric_ == PHOTOMETRIC_RGB)
            colours = 3;
        else if (photometric_ == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK)
            colours = 4;
        // CMYK never keeps an extra sample. Extra samples beyond the colours and one alpha are
        // dropped, which forces Unpack: RGB with 5 samples and unassociated alpha keeps 4.
        const bool withAlpha = colours != 4 && samples > colours && (premul || straight);

        if (plain && !separate && compression == COMPRESSION_JPEG && photometric_ == PHOTOMETRIC_YCBCR && bits == 8 &&
            samples == 3) {
            // Asks the JPEG codec to convert YCbCr to RGB, so scanlines come out already as Rgb8.
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            Native(Mode::Direct, image::Layout::Rgb8);
        } else if (plain && photometric_ == PHOTOMETRIC_PALETTE && samples == 1 && bits <= 8 && LoadPalette()) {
            Native(Mode::Palette, image::Layout::Rgb8);
        } else if (plain && colours > 0 && samples >= colours) {
            keep_ = colours + (withAlpha ? 1 : 0);
            invert_ = photometric_ == PHOTOMETRIC_MINISWHITE ? 1 : 0;
            // 16-bit output is kept only when rows can be passed on untouched. Otherwise the 8-bit
            // layout is chosen and rows go through UnpackSamples. A 16-bit min-is-white gray gets
            // invert_ = 1, so it becomes Gray8 in Unpack mode.
            const bool wide = !separate && bits == 16 && keep_ == samples && invert_ == 0;
            const bool direct = !separate && ((bits == 8 && keep_ == samples && invert_ == 0) || wide);
            image::Layout layout;
            switch (keep_) {
            case 1: layout = wide ? image::Layout::Gray16 : image::Layout::Gray8; break;
            case 2: layout = premul ? (wide ? image::Layout::GrayA16Premul : image::Layout::GrayA8Premul)
                                    : (wide ? image::Layout::GrayA16 : image::Layout::GrayA8); break;
            case 3: layout = wide ? image::Layout::Rgb16 : image::Layout::Rgb8; break;
            default:
                if (colours == 4)
                    layout = wide ? image::Layout::Cmyk16 : image::Layout::Cmyk8;
                else
                    layout = premul ? (wide ? image::Layout::Rgba16Premul : image::Layout::Rgba8Premul)
                                    : (wide ? image::Layout::Rgba16 : image::Layout::Rgba8);
                break;
            }
            // Separate planes always take Planes mode; Direct hands the stored scanline on as it
            // is.
            Native(separate ? Mode::Planes : direct ? Mode::Direct : Mode::Unpack, layout);
        } else {
            Rgba();
        }
        // From here on, any error libtiff reports is damage in the image data (see CheckDecoded).
        lastError_.clear();
    }

    // The RGBA state is ended only if TIFFRGBAImageBegin succeeded. tif_ is closed afterwards,
    // when the members are destroyed.
    ~TiffSource() override {
        if (rgbaStarted_)
            TIFFRGBAImageEnd(&rgba_);
    }

    void ReadRows(const image::RowCallback& emit) override {
        if (native_ && mode_ == Mode::Planes)
            ReadPlanes(emit);
        else if (native_)
            ReadScanlines(emit);
        else
            ReadRgbaBands(emit);
    }

private:
    std::string Reason(const std::string& fallback) const {
        return lastError_.empty() ? fallback : fallback + " (" + lastError_ + ")";
    }

    // Some codecs report damage (a CCITT "Bad code word", say) and still hand out the row they
    // made up: a row read while libtiff reported an error is refused with that error.
    void CheckDecoded(std::uint32_t y) const {
        if (!lastError_.empty())
            throw image::Error("cannot decode TIFF row " + std::to_string(y) + " (" + lastError_ + ")");
    }

    // Planes: one sample per plane, kept_ planes read strip by strip, unpacked and interleaved.
    enum class Mode { Direct, Palette, Unpack, Planes };

    // The scanline libtiff reports must hold the bits the width needs, and no more than 64 MiB.
    // With width 1000, 1 bit and 1 sample, that is (1000 + 7) / 8 = 125 bytes. In Planes mode,
    // each scanline holds a single sample.
    void Native(Mode mode, image::Layout layout) {
        native_ = true;
        mode_ = mode;
        header_.layout = layout;
        // A row of one plane, or of all samples together.
        const std::uint64_t scanline = TIFFScanlineSize64(tif_.get());
        const int rowSamples = mode == Mode::Planes ? 1 : samples_;
        const std::uint64_t needed = (std::uint64_t(header_.width) * bits_ * rowSamples + 7) / 8;
        if (scanline == 0 || scanline < needed || scanline > (std::uint64_t(64) << 20))
            throw image::Error(Reason("the TIFF row size does not fit its width and samples"));
        scanline_.resize(scanline);
        if (mode == Mode::Planes) {
            std::uint32_t rows = 0;
            TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_ROWSPERSTRIP, &rows);
            // A rows-per-strip value larger than the image (the default covers the whole image) is
            // cut to the height, and 0 is raised to 1.
            band_ = std::clamp<std::uint32_t>(rows, 1, header_.height);
            // Every plane needs its own run of strips. A height of 100 in bands of 30 takes 4
            // strips per plane, so 3 samples need at least 12.
            if (TIFFNumberOfStrips(tif_.get()) < std::uint32_t(samples_) * ((header_.height + band_ - 1) / band_))
                throw image::Error(Reason("the TIFF has fewer strips than its planes need"));
            policy::CheckHeldBytes(std::uint64_t(keep_) * band_ * scanline, limits_, "one TIFF strip of each plane");
        }
    }

    bool LoadPalette() {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif_.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
            return false;
        // A colour map has 1 << bits entries, so at most 256 for the depths allowed here.
        const std::uint32_t entries = 1u << bits_;
        // Some writers store 8-bit values in the 16-bit colour map.
        bool eightBit = true;
        for (std::uint32_t i = 0; i < entries; ++i)
            if (red[i] > 255 || green[i] > 255 || blue[i] > 255)
                eightBit = false;
        palette_.resize(entries * 3);
        for (std::uint32_t i = 0; i < entries; ++i) {
            // (v + 128) / 257 rounds a 16-bit value to 8 bits: 65535 gives 255, and 32896 gives
            // 128.
            const auto scale = [&](std::uint16_t v) { return std::uint8_t(eightBit ? v : (std::uint32_t(v) + 128) / 257); };
            palette_[3 * i] = scale(red[i]);
            palette_[3 * i + 1] = scale(green[i]);
            palette_[3 * i + 2] = scale(blue[i]);
        }
        return true;
    }

    void Rgba() {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif_.get(), message))
            throw image::Error(std::string("unsupported TIFF: ") + message);
        // stoponerr makes the RGBA reader stop at the first decoding error instead of going on.
        if (!TIFFRGBAImageBegin(&rgba_, tif_.get(), /*stoponerr=*/1, message))
            throw image::Error(Reason(std::string("unsupported TIFF: ") + message));
        rgbaStarted_ = true;
        // Rows come in stored order; the orientation is applied by the pixel policy.
        rgba_.req_orientation = rgba_.orientation;
        header_.layout = image::Layout::Rgba8Premul;
        header_.orientation = rgba_.orientation;
        std::uint32_t band = 0;
        // Tiled files band by tile height, stripped files by rows per strip. A missing tile length
        // leaves 0, and the clamp below raises it to 1.
        if (TIFFIsTiled(tif_.get()))
            TIFFGetField(tif_.get(), TIFFTAG_TILELENGTH, &band);
        else
            TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_ROWSPERSTRIP, &band);
        band_ = std::clamp<std::uint32_t>(band, 1, header_.height);
        policy::CheckHeldBytes(std::uint64_t(band_) * header_.width * 4, limits_, "one TIFF strip");
    }

    // Rows must be read in increasing order, as libtiff's scanline reading of compressed strips
    // requires. The expanded buffer is sized for the output layout and is used only by Unpack and
    // Palette; Direct emits scanline_ itself.
    void ReadScanlines(const image::RowCallback& emit) {
        TIFF* tif = tif_.get();
        std::vector<std::uint8_t> expanded(std::size_t(header_.width) * image::BytesPerPixel(header_.layout));
        for (std::uint32_t y = 0; y < header_.height; ++y) {
            if (TIFFReadScanline(tif, scanline_.data(), y, 0) < 0)
                throw image::Error(Reason("cannot read TIFF row " + std::to_string(y)));
            CheckDecoded(y);
            const std::uint8_t* row = scanline_.data();
            if (mode_ == Mode::Unpack) {
                policy::UnpackSamples(row, bits_, samples_, keep_, invert_, expanded.data(), header_.width);
                row = expanded.data();
            } else if (mode_ == Mode::Palette) {
                // The entry count goes along so ExpandPalette can keep indices within the table.
                policy::ExpandPalette(row, bits_, palette_.data(), std::uint32_t(palette_.size() / 3), expanded.data(),
                                      header_.width);
                row = expanded.data();
            }
            if (!emit(row))
                return;
        }
    }

    void ReadPlanes(const image::RowCallback& emit) {
        TIFF* tif = tif_.get();
        const std::size_t rowBytes = scanline_.size();
        // Plane s holds its bands from strip s × stripsPerPlane on. With 4 strips per plane, rows
        // from 60 in bands of 30 sit in band 2, so plane 1 reads strip 6. Only the first keep_
        // planes are read.
        const tstrip_t stripsPerPlane = TIFFNumberOfStrips(tif) / tstrip_t(samples_);
        std::vector<std::uint8_t> strips(std::size_t(keep_) * band_ * rowBytes);
        std::vector<std::uint8_t> plane(header_.width);
        std::vector<std::uint8_t> row(std::size_t(header_.width) * keep_);
        for (std::uint32_t y = 0; y < header_.height; y += band_) {
            // The last band may be short: a height of 100 in bands of 30 ends with 10 rows.
            const std::uint32_t rows = std::min(band_, header_.height - y);
            const tmsize_t wanted = tmsize_t(rows * rowBytes);
            for (int s = 0; s < keep_; ++s) {
                std::uint8_t* to = strips.data() + std::size_t(s) * band_ * rowBytes;
                if (TIFFReadEncodedStrip(tif, tstrip_t(s) * stripsPerPlane + y / band_, to, wanted) < wanted)
                    throw image::Error(Reason("cannot read TIFF rows from " + std::to_string(y)));
                CheckDecoded(y);
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                for (int s = 0; s < keep_; ++s) {
                    const std::uint8_t* in = strips.data() + (std::size_t(s) * band_ + r) * rowBytes;
                    // Only plane 0 is inverted: it is the gray channel of a min-is-white image,
                    // and the alpha plane after it is not.
                    policy::UnpackSamples(in, bits_, 1, 1, s == 0 ? invert_ : 0, plane.data(), header_.width);
                    for (std::uint32_t x = 0; x < header_.width; ++x)
                        row[std::size_t(x) * keep_ + s] = plane[x];
                }
                if (!emit(row.data()))
                    return;
            }
        }
    }

    void ReadRgbaBands(const image::RowCallback& emit) {
        std::vector<std::uint32_t> raster(std::size_t(band_) * header_.width);
        for (std::uint32_t y = 0; y < header_.height; y += band_) {
            const std::uint32_t rows = std::min(band_, header_.height - y);
            // row_offset sends the reader to row y. Because req_orientation equals the stored
            // orientation, the raster keeps the rows in stored order.
            rgba_.row_offset = int(y);
            rgba_.col_offset = 0;
            if (!TIFFRGBAImageGet(&rgba_, raster.data(), header_.width, rows))
                throw image::Error(Reason("cannot read TIFF rows from " + std::to_string(y)));
            CheckDecoded(y);
            for (std::uint32_t r = 0; r < rows; ++r)
                if (!emit(reinterpret_cast<const std::uint8_t*>(&raster[std::size_t(r) * header_.width])))
                    return;
        }
    }

    image::Limits limits_;
    // Declared before tif_ so that it outlives the handle whose error handler writes into it.
    std::string lastError_;
    TiffPtr tif_;
    std::uint16_t photometric_ = PHOTOMETRIC_MINISBLACK;
    int bits_ = 8;
    int samples_ = 1;
    bool native_ = false;
    Mode mode_ = Mode::Direct;
    // Samples per output pixel: the colours plus one alpha sample when there is one.
    int keep_ = 0;
    int invert_ = 0;
    std::vector<std::uint8_t> palette_;
    std::vector<std::uint8_t> scanline_;
    // Holds live libtiff state only while rgbaStarted_ is true.
    TIFFRGBAImage rgba_{};
    bool rgbaStarted_ = false;
    // Rows per strip or per tile band, between 1 and the height.
    std::uint32_t band_ = 1;
};

}  // namespace

bool LooksLikeTiff(const std::uint8_t* head, std::size_t size) {
    if (size < 4)
        return false;
    // Byte order "II" or "MM", then 42 for classic TIFF or 43 for BigTIFF, in that byte order.
    const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
    const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

// Any single sign is enough: a CR2 marker at bytes 8 and 9, a CFA or LinearRaw photometric, a DNG
// version tag, or sub-directories together with a non-empty camera make. Open errors go into a
// string that is ignored, so a TIFF that fails here counts as plain TIFF.
bool LooksLikeRawTiff(const std::string& path, const std::uint8_t* head, std::size_t size) {
    if (size >= 10 && head[8] == 'C' && head[9] == 'R')
        return true;  // Canon CR2
    std::string ignored;
    TiffPtr tif = OpenQuiet(path, &ignored);
    if (!tif)
        return false;
    std::uint16_t photometric = 0;
    if (TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) &&
        (photometric == PHOTOMETRIC_CFA || photometric == 34892 /* LinearRaw */))
        return true;
    void* data = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_DNGVERSION, &data))
        return true;
    std::uint16_t subCount = 0;
    std::uint64_t* subOffsets = nullptr;
    char* make = nullptr;
    return TIFFGetField(tif.get(), TIFFTAG_SUBIFD, &subCount, &subOffsets) && subCount > 0 &&
           TIFFGetField(tif.get(), TIFFTAG_MAKE, &make) && make && *make;
}

std::unique_ptr<image::Source> OpenTiff(const std::string& path, const image::Limits& limits, int page) {
    return std::make_unique<TiffSource>(path, limits, page);
}

// Unlike the other callers, this passes on the reason libtiff gave for failing to read the header.
int TiffPageCount(const std::string& path) {
    std::string error;
    TiffPtr tif = OpenQuiet(path, &error);
    if (!tif)
        throw image::Error("cannot read the TIFF header" + (error.empty() ? std::string() : " (" + error + ")"));
    return int(TIFFNumberOfDirectories(tif.get()));
}

}  // namespace formats
