/*
 * Builds EXIF blocks in memory with libexif, writes picture files that carry them (a PNG with
 * extra chunks, an RGB TIFF, a camera-like DNG through libtiff), and parses a JPEG's APP1 payload
 * back into a Said record. For PNG, CameraBlock's output goes through Saved and Chunk to make an
 * eXIf chunk, and WritePng splices it into a Qt-encoded PNG. For TIFF and DNG, WriteExifDirectory
 * and WriteGpsDirectory must run before the main directory is created, because libtiff writes each
 * custom directory at once and only its returned offset can be stored in the main directory's
 * EXIFIFD and GPSIFD fields. The kDate, kMake, kModel and kExposure constants feed both the
 * writers and the tests' expectations, so changing one changes both sides.
 */
#pragma once
// Sources that carry metadata, made with libexif and libtiff (PNG with eXIf or a creation time,
// TIFF with EXIF and GPS directories, a DNG laid out like a camera's raw file), and what a JPEG's
// EXIF says, read back with libexif.

#include "support/test_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <libexif/exif-data.h>
#include <memory>
#include <numeric>
#include <tiffio.h>
#include <zlib.h>

namespace exiffixtures {

// What the generated sources say.
inline const QString kDate = QStringLiteral("2021:05:06 07:08:09");
inline const QString kMake = QStringLiteral("Testmaker");
inline const QString kModel = QStringLiteral("Test 1");
// The exposure as ReadExif renders it: the stored 1/250 rational reduced by its greatest common
// divisor.
inline const QString kExposure = QStringLiteral("1/250");

// Deleter for ExifPtr: drops the holder's reference with exif_data_unref when the pointer goes out
// of scope.
struct ExifFree {
    void operator()(ExifData* exif) const { exif_data_unref(exif); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifFree>;

// ---- EXIF blocks ----

inline ExifPtr NewBlock(ExifByteOrder order = EXIF_BYTE_ORDER_MOTOROLA) {
    ExifPtr exif(exif_data_new());
    // Turning this option off keeps libexif from adding or correcting entries by itself, so the
    // block holds exactly the entries Put adds, including the ones no longer valid for a converted
    // picture.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_byte_order(exif.get(), order);
    return exif;
}

// Copies `stored` verbatim into a new entry; `components` is taken as given, so the caller must
// already have encoded the bytes in the block's byte order.
inline void Put(ExifData* exif, ExifIfd ifd, int tag, ExifFormat format, unsigned long components, const QByteArray& stored) {
    ExifEntry* entry = exif_entry_new();
    entry->tag = ExifTag(tag);
    entry->format = format;
    entry->components = components;
    entry->size = unsigned(stored.size());
    entry->data = static_cast<unsigned char*>(std::malloc(std::size_t(stored.size())));
    std::memcpy(entry->data, stored.constData(), std::size_t(stored.size()));
    exif_content_add_entry(exif->ifd[ifd], entry);
    // exif_content_add_entry took its own reference, so dropping ours leaves the IFD as the
    // entry's only owner.
    exif_entry_unref(entry);
}

inline void PutText(ExifData* exif, ExifIfd ifd, int tag, const QByteArray& text) {
    // The count includes the terminating NUL, e.g. "N" becomes 2 components in 2 bytes.
    Put(exif, ifd, tag, EXIF_FORMAT_ASCII, unsigned(text.size() + 1), text + '\0');
}

inline void PutShort(ExifData* exif, ExifIfd ifd, int tag, ExifShort value) {
    QByteArray stored(2, '\0');
    // Encoded in the block's own byte order, so with the Motorola default 400 is stored as 0x01
    // 0x90.
    exif_set_short(reinterpret_cast<unsigned char*>(stored.data()), exif_data_get_byte_order(exif), value);
    Put(exif, ifd, tag, EXIF_FORMAT_SHORT, 1, stored);
}

inline void PutRationals(ExifData* exif, ExifIfd ifd, int tag, const QList<ExifRational>& values) {
    // Each rational takes 8 bytes (numerator then denominator), so the three latitude values make
    // a 24-byte entry.
    QByteArray stored(8 * values.size(), '\0');
    for (int i = 0; i < values.size(); ++i)
        exif_set_rational(reinterpret_cast<unsigned char*>(stored.data()) + 8 * i, exif_data_get_byte_order(exif), values[i]);
    Put(exif, ifd, tag, EXIF_FORMAT_RATIONAL, unsigned(values.size()), stored);
}

// The block without the "Exif\0\0" header, as a PNG eXIf chunk holds it.
inline QByteArray Saved(ExifData* exif) {
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    // exif_data_save_data puts the 6-byte "Exif\0\0" header first; that header is cut off, and
    // output of 6 bytes or fewer yields an empty array.
    const QByteArray block = size > 6 ? QByteArray(reinterpret_cast<const char*>(data) + 6, int(size) - 6) : QByteArray();
    std::free(data);
    return block;
}

// A camera's EXIF: what should be carried, plus what no longer holds for a converted picture
// (orientation 6, the camera's pixel size, a subject area, a maker note, resolution, a thumbnail).
inline QByteArray CameraBlock() {
    ExifPtr exif = NewBlock();
    ExifData* e = exif.get();
    PutText(e, EXIF_IFD_0, EXIF_TAG_MAKE, kMake.toLatin1());
    PutText(e, EXIF_IFD_0, EXIF_TAG_MODEL, kModel.toLatin1());
    PutText(e, EXIF_IFD_0, EXIF_TAG_DATE_TIME, kDate.toLatin1());
    // Orientation 6 and the tags after it are the camera-only values a converter is expected to
    // drop or rewrite.
    PutShort(e, EXIF_IFD_0, EXIF_TAG_ORIENTATION, 6);
    PutRationals(e, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, {{300, 1}});
    PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, {{1, 250}});
    PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, {{56, 10}});
    PutShort(e, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 400);
    PutText(e, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, kDate.toLatin1());
    PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, {{35, 1}});
    PutShort(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, 6000);
    PutShort(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, 4000);
    // The four raw bytes are laid out big-endian, which matches only because NewBlock defaults to
    // Motorola order.
    Put(e, EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_AREA, EXIF_FORMAT_SHORT, 2, QByteArray("\x0b\xb8\x07\xd0", 4));
    // UNDEFINED entries count bytes, so 24 components means 24 filler bytes.
    Put(e, EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE, EXIF_FORMAT_UNDEFINED, 24, QByteArray(24, '\x5a'));
    PutText(e, EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, "N");
    // 48° 7' 24.24" north; ReadExif turns it into 48 + 7/60 + 24.24/3600 = 48.1234.
    PutRationals(e, EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE, {{48, 1}, {7, 1}, {2424, 100}});
    PutShort(e, EXIF_IFD_1, EXIF_TAG_COMPRESSION, 6);
    const QByteArray thumbnail("\xFF\xD8\xFF\xD9", 4);
    // Bytes placed in the ExifData's own data and size are saved as the block's thumbnail, which
    // ReadExif reports through Said::thumbnail.
    e->data = static_cast<unsigned char*>(std::malloc(std::size_t(thumbnail.size())));
    std::memcpy(e->data, thumbnail.constData(), std::size_t(thumbnail.size()));
    e->size = unsigned(thumbnail.size());
    return Saved(e);
}

// ---- PNG ----

inline QByteArray Chunk(const QByteArray& type, const QByteArray& data, bool damaged = false) {
    QByteArray chunk(4, '\0');
    // The length field counts only the data, not the type or the CRC.
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    // The CRC covers the 4 type bytes and the data, not the length; `type` must be exactly 4 bytes
    // long.
    quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(type.constData()), 4));
    crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray tail(4, '\0');
    // A damaged chunk differs from a valid one only in the lowest bit of its CRC.
    qToBigEndian(damaged ? crc ^ 1u : crc, tail.data());
    return chunk + tail;
}

// The picture as a PNG with extra chunks before its image data and after it.
inline bool WritePng(const QString& path, const QImage& image, const QByteArray& before, const QByteArray& after = {}) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    // Four bytes before the first "IDAT" is that chunk's length field, so `before` is inserted as
    // whole chunks ahead of the image data.
    png.insert(png.indexOf("IDAT") - 4, before);
    // IEND has no data, so it is exactly the last 12 bytes; `after` lands between the image data
    // and IEND.
    png.insert(png.size() - 12, after);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

// ---- TIFF ----

struct TiffText {
    // A raw TIFF tag number set as an ASCII field of the main directory.
    int tag;
    QByteArray text;
};

// Writes an EXIF directory with the camera's exposure and date; returns its offset.
inline std::uint64_t WriteExifDirectory(TIFF* tif) {
    std::uint64_t offset = 0;
    // The EXIF fields below go into a fresh custom directory and not into the image's directory.
    TIFFCreateEXIFDirectory(tif);
    // libtiff takes rational fields as doubles and converts them to rationals itself.
    TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 1.0 / 250);
    TIFFSetField(tif, EXIFTAG_FNUMBER, 5.6);
    const std::uint16_t iso[1] = {400};
    // ISO is a counted array field, so a count precedes the values.
    TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
    TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, kDate.toLatin1().constData());
    TIFFSetField(tif, EXIFTAG_FOCALLENGTH, 35.0);
    TIFFSetField(tif, EXIFTAG_LENSMODEL, "Testlens 35");
    // Writes the directory to the file at once and reports where it starts.
    TIFFWriteCustomDirectory(tif, &offset);
    // Frees the custom directory so the next one created starts empty.
    TIFFFreeDirectory(tif);
    return offset;
}

// Writes a GPS directory with a place (33 deg 51' 35.5" S, 151 deg 12' 40.25" E); returns its offset.
inline std::uint64_t WriteGpsDirectory(TIFF* tif) {
    std::uint64_t offset = 0;
    TIFFCreateGPSDirectory(tif);
    TIFFSetField(tif, GPSTAG_LATITUDEREF, "S");
    const double latitude[3] = {33, 51, 35.5};
    // Degrees, minutes and seconds as three doubles with no count; 33 + 51/60 + 35.5/3600 gives
    // 33.8599, negated for "S".
    TIFFSetField(tif, GPSTAG_LATITUDE, latitude);
    TIFFSetField(tif, GPSTAG_LONGITUDEREF, "E");
    const double longitude[3] = {151, 12, 40.25};
    TIFFSetField(tif, GPSTAG_LONGITUDE, longitude);
    TIFFWriteCustomDirectory(tif, &offset);
    TIFFFreeDirectory(tif);
    return offset;
}

// One strip, contiguous samples.
inline void SetLayout(TIFF* tif, int width, int height, int bits, int samples, int photometric) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // All rows in a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
}

// An RGB TIFF of the picture with `orientation`; with metadata: descriptive tags in its directory
// (and `more` of them) and EXIF and GPS directories, or an EXIF directory pointer past the end of
// the file. `pagesBefore` pages of the picture without any metadata come first.
enum class TiffMetadata { None, Camera, BrokenExifPointer };
inline bool WriteTiff(const QString& path, const QImage& picture, int orientation, TiffMetadata metadata,
                      const QList<TiffText>& more = {}, int pagesBefore = 0) {
    // RGB888 gives 3 bytes per pixel, matching the 8-bit, 3-sample layout; TIFFWriteScanline reads
    // width × 3 bytes, so QImage's row padding is never written.
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    // Each leading page is closed by TIFFWriteDirectory, which also starts the next directory.
    for (int page = 0; page < pagesBefore && ok; ++page) {
        SetLayout(tif, image.width(), image.height(), 8, 3, PHOTOMETRIC_RGB);
        for (int y = 0; y < image.height() && ok; ++y)
            ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), std::uint32_t(y), 0) == 1;
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    std::uint64_t exifOffset = 0, gpsOffset = 0;
    if (metadata == TiffMetadata::Camera) {
        exifOffset = WriteExifDirectory(tif);
        gpsOffset = WriteGpsDirectory(tif);
        // Starts the main directory after the two custom ones so their offsets can be set in it.
        TIFFCreateDirectory(tif);
    }
    SetLayout(tif, image.width(), image.height(), 8, 3, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    if (metadata == TiffMetadata::Camera) {
        TIFFSetField(tif, TIFFTAG_MAKE, kMake.toLatin1().constData());
        TIFFSetField(tif, TIFFTAG_MODEL, kModel.toLatin1().constData());
        TIFFSetField(tif, TIFFTAG_DATETIME, kDate.toLatin1().constData());
        TIFFSetField(tif, TIFFTAG_ARTIST, "A. Photographer");
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
        for (const TiffText& text : more)
            TIFFSetField(tif, text.tag, text.text.constData());
    } else if (metadata == TiffMetadata::BrokenExifPointer) {
        TIFFSetField(tif, TIFFTAG_MAKE, kMake.toLatin1().constData());
        TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t(0x7FFFFF00));
    }
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), std::uint32_t(y), 0) == 1;
    // TIFFClose writes the last directory, the only one holding the metadata.
    TIFFClose(tif);
    return ok;
}

// A DNG laid out like a camera's raw file: one 16-bit CFA directory (RGGB), the camera in the
// first directory, the exposure in an EXIF directory and the place in a GPS directory. Without metadata it has make and model
// only (a raw file always names its camera).
inline bool WriteDng(const QString& path, bool withMetadata) {
    constexpr int kWidth = 96, kHeight = 64;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    std::uint64_t exifOffset = 0, gpsOffset = 0;
    if (withMetadata) {
        exifOffset = WriteExifDirectory(tif);
        gpsOffset = WriteGpsDirectory(tif);
        TIFFCreateDirectory(tif);
    }
    // Subfile type 0 marks the full-resolution image, as a raw file's main directory is.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    SetLayout(tif, kWidth, kHeight, 16, 1, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_MAKE, kMake.toLatin1().constData());
    TIFFSetField(tif, TIFFTAG_MODEL, kModel.toLatin1().constData());
    const std::uint16_t repeat[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    // CFA colour codes 0, 1, 2 are red, green and blue, so this 2×2 pattern is RGGB.
    const std::uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const std::uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Testmaker Test 1");
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, identity);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    if (withMetadata) {
        TIFFSetField(tif, TIFFTAG_DATETIME, kDate.toLatin1().constData());
        TIFFSetField(tif, TIFFTAG_ARTIST, "A. Photographer");
        TIFFSetField(tif, TIFFTAG_COPYRIGHT, "(c) A. Photographer");
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    }
    std::uint16_t row[kWidth];
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y) {
        for (int x = 0; x < kWidth; ++x)
            row[x] = std::uint16_t((x * 600 + y * 900 + ((x ^ y) & 1) * 5000) % 60000);
        ok = TIFFWriteScanline(tif, row, std::uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// ---- reading back ----

// What a JPEG's EXIF says (read from its APP1 payload, with no fixing by libexif).
struct Said {
    // True whenever a non-empty payload was handed to libexif, even if it yielded no tags.
    bool read = false;
    QString make, model, dateTime, dateOriginal, exposure, software, description;
    QString latitude;  // degrees, 4 decimals, negative to the south
    int orientation = 0, colourSpace = 0;
    unsigned pixelWidth = 0, pixelHeight = 0;
    QStringList tags;  // every tag as "IFD/name"
    bool thumbnail = false;
};

// Returns an empty string for a missing, non-ASCII or data-less entry; the text stops at the first
// NUL or at the entry's size.
inline QString Text(ExifData* exif, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data)
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(entry->data), int(qstrnlen(reinterpret_cast<const char*>(entry->data), entry->size)));
}

// Reads only single-component SHORT or LONG entries, so 0 stands for both a missing tag and one of
// any other form.
inline unsigned Number(ExifData* exif, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    if (!entry || !entry->data || entry->components != 1)
        return 0;
    if (entry->format == EXIF_FORMAT_SHORT)
        return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG)
        return exif_get_long(entry->data, order);
    return 0;
}

inline Said ReadExif(const QByteArray& app1) {
    Said said;
    // An empty payload leaves `read` false and every field at its default.
    if (app1.isEmpty())
        return said;
    ExifPtr exif(exif_data_new());
    // As in NewBlock, libexif keeps the entries as loaded instead of adding or correcting them.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(app1.constData()), unsigned(app1.size()));
    ExifData* e = exif.get();
    said.read = true;
    said.make = Text(e, EXIF_IFD_0, EXIF_TAG_MAKE);
    said.model = Text(e, EXIF_IFD_0, EXIF_TAG_MODEL);
    said.dateTime = Text(e, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    said.software = Text(e, EXIF_IFD_0, EXIF_TAG_SOFTWARE);
    said.description = Text(e, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION);
    said.dateOriginal = Text(e, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    said.orientation = int(Number(e, EXIF_IFD_0, EXIF_TAG_ORIENTATION));
    said.colourSpace = int(Number(e, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE));
    said.pixelWidth = Number(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    said.pixelHeight = Number(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
    if (ExifEntry* entry = exif_content_get_entry(e->ifd[EXIF_IFD_EXIF], EXIF_TAG_EXPOSURE_TIME);
        entry && entry->format == EXIF_FORMAT_RATIONAL && entry->components == 1) {
        const ExifRational r = exif_get_rational(entry->data, exif_data_get_byte_order(e));
        // Reduces the rational, e.g. 10/2500 becomes 1/250; 0/0 gives a divisor of 0 and an empty
        // exposure.
        const ExifLong divisor = std::gcd(r.numerator, r.denominator);
        said.exposure = divisor ? QStringLiteral("%1/%2").arg(r.numerator / divisor).arg(r.denominator / divisor) : QString();
    }
    ExifEntry* latitude = exif_content_get_entry(e->ifd[EXIF_IFD_GPS], ExifTag(EXIF_TAG_GPS_LATITUDE));
    const QString reference = Text(e, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF));
    if (latitude && latitude->format == EXIF_FORMAT_RATIONAL && latitude->components == 3) {
        double degrees = 0, unit = 1;
        // `unit` runs 1, 60, 3600 for degrees, minutes and seconds; a zero denominator adds
        // nothing.
        for (int i = 0; i < 3; ++i, unit *= 60) {
            const ExifRational r = exif_get_rational(latitude->data + 8 * i, exif_data_get_byte_order(e));
            degrees += r.denominator ? double(r.numerator) / r.denominator / unit : 0;
        }
        // Only a reference of exactly "S" makes the value negative.
        said.latitude = QString::number(reference == "S" ? -degrees : degrees, 'f', 4);
    }
    // Lists the tags of every IFD, using the tag's hex number where libexif has no name for it in
    // that IFD.
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd)
        for (unsigned i = 0; i < e->ifd[ifd]->count; ++i) {
            const ExifTag tag = e->ifd[ifd]->entries[i]->tag;
            const char* name = exif_tag_get_name_in_ifd(tag, ExifIfd(ifd));
            said.tags << QStringLiteral("%1/%2").arg(exif_ifd_get_name(ExifIfd(ifd)), name ? name : QString::number(tag, 16));
        }
    // Set when the payload held thumbnail bytes after IFD 1.
    said.thumbnail = e->data && e->size > 0;
    return said;
}

}  // namespace exiffixtures
