// TIFF metadata through libtiff: the page directory's descriptive text tags and the tags of its
// EXIF and GPS directories, put into an EXIF block as libtiff hands them over (the APP1 builder
// decides what still holds). The file is opened a second time, so reading the other directories
// never disturbs the pixel reader.

#include "metadata.h"
#include "metadata_exif.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <tiffio.h>

namespace metadata {
namespace {

// Libtiff allocates at most this much for one value while reading metadata.
constexpr tmsize_t kMaxAlloc = tmsize_t(16) << 20;
// A value beyond this cannot go into one JPEG segment anyway.
constexpr std::size_t kMaxValueBytes = std::size_t(64) << 10;

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

std::unique_ptr<TIFF, TiffCloser> OpenForMetadata(const std::string& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // "D": the strip and tile tables, which can be large, are not read at all.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(path.c_str(), "rmD", options));
    TIFFOpenOptionsFree(options);
    return tif;
}

template <typename T>
std::vector<T> Values(const void* data, std::uint32_t count) {
    const auto* values = static_cast<const T*>(data);
    return std::vector<T>(values, values + count);
}

// Libtiff keeps rationals as float or double, depending on the field.
std::vector<double> Doubles(const void* data, std::uint32_t count, int size) {
    std::vector<double> values(count);
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = size == 8 ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i];
    return values;
}

// Puts the current directory's value of `tag` into `ifd`; false when it is too large.
bool CopyTag(TIFF* tif, std::uint32_t tag, ExifData* exif, ExifIfd ifd) {
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field)
        return true;
    const TIFFDataType type = TIFFFieldDataType(field);
    const auto exifTag = ExifTag(tag);
    // libtiff hands a value over as a count and a pointer (also for tags it does not know), as
    // a pointer alone (texts, fixed counts) or as the one value itself, each stored in the size
    // its field definition says.
    const int size = TIFFFieldSetGetSize(field);
    alignas(8) unsigned char single[8] = {};
    const void* data = nullptr;
    std::uint32_t count = 0;
    if (TIFFFieldPassCount(field)) {
        if (TIFFFieldSetGetCountSize(field) == 4) {
            std::uint32_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data))
                return true;
            count = n;
        } else {
            std::uint16_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data))
                return true;
            count = n;
        }
    } else if (type == TIFF_ASCII) {
        const char* text = nullptr;
        if (!TIFFGetField(tif, tag, &text) || !text)
            return true;
        data = text;
        count = std::uint32_t(std::min<std::size_t>(std::strlen(text), kMaxValueBytes + 1));
    } else if (TIFFFieldReadCount(field) > 1) {
        if (!TIFFGetField(tif, tag, &data))
            return true;
        count = std::uint32_t(TIFFFieldReadCount(field));
    } else if (TIFFFieldReadCount(field) == 1) {
        if (!TIFFGetField(tif, tag, single))
            return true;
        data = single;
        count = 1;
    }
    if (!data || count == 0)
        return true;
    if (std::size_t(count) * std::size_t(size) > kMaxValueBytes)
        return false;
    switch (type) {
    case TIFF_ASCII:
        if (size == 1) {
            const auto* text = static_cast<const char*>(data);
            PutAscii(exif, ifd, exifTag, std::string_view(text, strnlen(text, count)));
        }
        break;
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
        if (size == 1)
            PutBytes(exif, ifd, exifTag,
                     type == TIFF_BYTE ? EXIF_FORMAT_BYTE : type == TIFF_SBYTE ? EXIF_FORMAT_SBYTE : EXIF_FORMAT_UNDEFINED,
                     static_cast<const std::uint8_t*>(data), count);
        break;
    case TIFF_SHORT:
        if (size == 2)
            PutShorts(exif, ifd, exifTag, Values<std::uint16_t>(data, count));
        break;
    case TIFF_LONG:
        if (size == 4)
            PutLongs(exif, ifd, exifTag, Values<std::uint32_t>(data, count));
        break;
    case TIFF_RATIONAL:
        if (size == 4 || size == 8)
            PutRationals(exif, ifd, exifTag, Doubles(data, count, size));
        break;
    case TIFF_SRATIONAL:
        if (size == 4 || size == 8)
            PutSRationals(exif, ifd, exifTag, Doubles(data, count, size));
        break;
    default:
        break;
    }
    return true;
}

// Copies the tags of the current (EXIF or GPS) directory that hold for the JPEG.
void CopyDirectory(TIFF* tif, ExifData* exif, ExifIfd ifd, std::vector<std::string>& notes) {
    const int tags = TIFFGetTagListCount(tif);
    for (int i = 0; i < tags; ++i) {
        const std::uint32_t tag = TIFFGetTagListEntry(tif, i);
        const Kept* kept = FindKept(ifd, int(tag));
        if (!kept || kept->rank == kOurs)
            continue;
        if (!CopyTag(tif, tag, exif, ifd))
            notes.push_back("the TIFF tag " + std::to_string(tag) + " is too large; left out");
    }
}

}  // namespace

image::Metadata FromTiff(const std::string& path, int page) {
    image::Metadata found;
    auto tif = OpenForMetadata(path);
    if (!tif || page < 1 || !TIFFSetDirectory(tif.get(), tdir_t(page - 1)))
        return found;
    Exif exif = NewExif(TIFFIsBigEndian(tif.get()) ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL);
    if (!exif)
        return found;
    for (const ExifTag tag : {EXIF_TAG_DATE_TIME, EXIF_TAG_MAKE, EXIF_TAG_MODEL, EXIF_TAG_ARTIST, EXIF_TAG_COPYRIGHT,
                              EXIF_TAG_IMAGE_DESCRIPTION, EXIF_TAG_SOFTWARE})
        if (!CopyTag(tif.get(), tag, exif.get(), EXIF_IFD_0))
            found.notes.push_back("the TIFF tag " + std::to_string(tag) + " is too large; left out");

    toff_t exifOffset = 0, gpsOffset = 0;
    const bool hasExif = TIFFGetField(tif.get(), TIFFTAG_EXIFIFD, &exifOffset) && exifOffset != 0;
    const bool hasGps = TIFFGetField(tif.get(), TIFFTAG_GPSIFD, &gpsOffset) && gpsOffset != 0;
    if (hasExif) {
        if (TIFFReadEXIFDirectory(tif.get(), exifOffset))
            CopyDirectory(tif.get(), exif.get(), EXIF_IFD_EXIF, found.notes);
        else
            found.notes.push_back("the TIFF's EXIF directory cannot be read; left out");
    }
    if (hasGps) {
        if (TIFFReadGPSDirectory(tif.get(), gpsOffset))
            CopyDirectory(tif.get(), exif.get(), EXIF_IFD_GPS, found.notes);
        else
            found.notes.push_back("the TIFF's GPS directory cannot be read; left out");
    }
    found.exif = SaveBlock(exif.get(), found.notes);
    return found;
}

}  // namespace metadata
