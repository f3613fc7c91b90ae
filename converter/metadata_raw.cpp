// Camera raw metadata from what LibRaw read: capture time, camera, exposure, lens, GPS, artist,
// copyright and description, put into an EXIF block in the raw decoder's child process. LibRaw
// keeps make and model only in its own spelling ("Nikon", "D1") and no copyright, so those text
// tags are taken from the file's first directory where LibRaw's parser passes them by.

#include "metadata.h"
#include "metadata_exif.h"

#include <cstdio>
#include <ctime>
#include <libraw/libraw.h>

namespace metadata {
namespace {

// A text tag longer than this is skipped whole, not shortened.
constexpr int kMaxText = 4096;
constexpr int kTiffAscii = 2;

// LibRaw's parser reports each tag of a TIFF directory with (directory index + 1) << 20 added.
extern "C" void OnRawTag(void* context, int tag, int type, int length, unsigned int, void* stream, INT64) {
    // A tag from the first directory arrives as (0 + 1) << 20 plus its number, so the shift gives
    // 1; a tag from the second directory gives 2 and is ignored. Only non-empty ASCII values with
    // a readable stream are taken.
    if ((tag >> 20) != 1 || type != kTiffAscii || length <= 0 || length > kMaxText || !stream)
        return;
    // The low 16 bits are the plain TIFF tag number that is compared with the EXIF tag constants.
    const int bare = tag & 0xFFFF;
    if (bare != EXIF_TAG_MAKE && bare != EXIF_TAG_MODEL && bare != EXIF_TAG_ARTIST && bare != EXIF_TAG_COPYRIGHT &&
        bare != EXIF_TAG_IMAGE_DESCRIPTION)
        return;
    std::string value(std::size_t(length), '\0');
    const int got = static_cast<LibRaw_abstract_datastream*>(stream)->read(value.data(), 1, std::size_t(length));
    // A short read keeps only the bytes that arrived; a failed read (0 or negative) leaves the
    // value empty.
    value.resize(got > 0 ? std::size_t(got) : 0);
    // TIFF ASCII counts include the closing NUL, so the text is cut at the first NUL: "D1\0",
    // length 3, becomes "D1".
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    static_cast<RawText*>(context)->firstDirectory.emplace(bare, value);
}

// The first non-blank of the texts.
std::string FirstText(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        text = text.substr(0, text.find('\0'));
        if (text.find_first_not_of(" \t") != std::string_view::npos)
            return std::string(text);
    }
    return {};
}

// LibRaw's char arrays need not end in a NUL, so the view never reaches past size; an array with
// no NUL yields all size characters.
std::string_view Field(const char* field, std::size_t size) {
    return std::string_view(field, size).substr(0, std::string_view(field, size).find('\0'));
}

// Returns an empty view for a tag the parser handler never stored, so FirstText falls through to
// the next source.
std::string_view Caught(const RawText& text, int tag) {
    const auto found = text.firstDirectory.find(tag);
    return found == text.firstDirectory.end() ? std::string_view() : std::string_view(found->second);
}

// Skipping empty text keeps a tag that no source had out of the block entirely.
void PutText(ExifData* exif, ExifIfd ifd, ExifTag tag, const std::string& text) {
    if (!text.empty())
        PutAscii(exif, ifd, tag, text);
}

void PutGps(ExifData* exif, const libraw_gps_info_t& gps) {
    const bool latitude = gps.latref == 'N' || gps.latref == 'S';
    const bool longitude = gps.longref == 'E' || gps.longref == 'W';
    // Nothing at all is written unless LibRaw parsed GPS and both hemisphere letters are valid.
    if (!gps.gpsparsed || !latitude || !longitude)
        return;
    const std::uint8_t version[4] = {2, 2, 0, 0};
    PutBytes(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_VERSION_ID, EXIF_FORMAT_BYTE, version, sizeof version);
    PutAscii(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE_REF, std::string(1, gps.latref));
    PutRationals(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_LATITUDE, {gps.latitude[0], gps.latitude[1], gps.latitude[2]});
    PutAscii(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_LONGITUDE_REF, std::string(1, gps.longref));
    PutRationals(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_LONGITUDE, {gps.longitude[0], gps.longitude[1], gps.longitude[2]});
    // An altitude of zero or below leaves out both altitude tags; a reference of 1 is written as
    // 1, and every other value as 0.
    if (gps.altitude > 0) {
        const std::uint8_t below = gps.altref == 1 ? 1 : 0;
        PutBytes(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_ALTITUDE_REF, EXIF_FORMAT_BYTE, &below, 1);
        PutRationals(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_ALTITUDE, {gps.altitude});
    }
    const float* clock = gps.gpstimestamp;
    // All-zero parts count as no time. Otherwise hour must be under 24, minute under 60 and second
    // under 61, so 12:30:00 is written and 25:00:00 is dropped.
    if (clock[0] + clock[1] + clock[2] > 0 && clock[0] < 24 && clock[1] < 60 && clock[2] < 61)
        PutRationals(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_TIME_STAMP, {clock[0], clock[1], clock[2]});
    if (gps.gpsstatus == 'A' || gps.gpsstatus == 'V')
        PutAscii(exif, EXIF_IFD_GPS, EXIF_TAG_GPS_STATUS, std::string(1, gps.gpsstatus));
}

// The lens's focal range and widest apertures, from LibRaw's lens fields or else those it read
// from the maker note (older cameras name no lens, but their maker note describes it).
void PutLensSpecification(ExifData* exif, const libraw_lensinfo_t& lens) {
    struct Range {
        float minFocal, maxFocal, apertureAtMin, apertureAtMax;
    };
    for (const Range range : {Range{lens.MinFocal, lens.MaxFocal, lens.MaxAp4MinFocal, lens.MaxAp4MaxFocal},
                              Range{lens.makernotes.MinFocal, lens.makernotes.MaxFocal, lens.makernotes.MaxAp4MinFocal,
                                    lens.makernotes.MaxAp4MaxFocal}}) {
        // LibRaw's own lens fields are tried first and the maker-note fields second. The first
        // range passing these bounds is written and the loop returns, so at most one specification
        // is put.
        if (!(range.minFocal > 0 && range.maxFocal >= range.minFocal && range.maxFocal < 100000 &&
              range.apertureAtMin > 0 && range.apertureAtMin < 1000))
            continue;
        // A fixed focal length has one widest aperture; an unknown one is written as 0.
        const float atMax = range.apertureAtMax > 0 && range.apertureAtMax < 1000 ? range.apertureAtMax
                            : range.maxFocal == range.minFocal                    ? range.apertureAtMin
                                                                                  : 0;
        PutRationals(exif, EXIF_IFD_EXIF, EXIF_TAG_LENS_SPECIFICATION,
                     {range.minFocal, range.maxFocal, range.apertureAtMin, atMax});
        return;
    }
}

}  // namespace

// The handler only sees tags parsed after it is set, and `text` must outlive the parsing because
// only its address is kept.
void ListenToRawParser(LibRaw& raw, RawText& text) { raw.set_exifparser_handler(OnRawTag, &text); }

// Returns an empty vector when no EXIF block can be made or no tag was set.
std::vector<std::uint8_t> FromRaw(const LibRaw& raw, const RawText& text) {
    const libraw_data_t& data = raw.imgdata;
    Exif exif = NewExif();
    if (!exif)
        return {};
    ExifData* e = exif.get();
    PutText(e, EXIF_IFD_0, EXIF_TAG_MAKE, FirstText({Caught(text, EXIF_TAG_MAKE), Field(data.idata.make, sizeof data.idata.make)}));
    PutText(e, EXIF_IFD_0, EXIF_TAG_MODEL,
            FirstText({Caught(text, EXIF_TAG_MODEL), Field(data.idata.model, sizeof data.idata.model)}));
    PutText(e, EXIF_IFD_0, EXIF_TAG_ARTIST,
            FirstText({Caught(text, EXIF_TAG_ARTIST), Field(data.other.artist, sizeof data.other.artist)}));
    PutText(e, EXIF_IFD_0, EXIF_TAG_COPYRIGHT, FirstText({Caught(text, EXIF_TAG_COPYRIGHT)}));
    PutText(e, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION,
            FirstText({Caught(text, EXIF_TAG_IMAGE_DESCRIPTION), Field(data.other.desc, sizeof data.other.desc)}));

    std::tm when{};
    const std::time_t stamp = data.other.timestamp;
    // A timestamp of 0 or less means no date. gmtime_r gives UTC fields, so a stamp of 86400 is
    // written as "1970:01:02 00:00:00" into both date tags.
    if (stamp > 0 && gmtime_r(&stamp, &when)) {
        char date[64];
        std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                      when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
        PutAscii(e, EXIF_IFD_0, EXIF_TAG_DATE_TIME, date);
        PutAscii(e, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, date);
    }
    const libraw_imgother_t& shot = data.other;
    if (shot.shutter > 0)
        PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, {shot.shutter});
    if (shot.aperture > 0)
        PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, {shot.aperture});
    // The float ISO is rounded to the nearest integer and capped at 65535, so 99.6 becomes 100;
    // values under 1 are left out.
    if (shot.iso_speed >= 1)
        PutShorts(e, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS,
                  {std::uint16_t(shot.iso_speed < 65535 ? shot.iso_speed + 0.5f : 65535)});
    if (shot.focal_len > 0)
        PutRationals(e, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, {shot.focal_len});
    if (data.lens.FocalLengthIn35mmFormat > 0)
        PutShorts(e, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM, {data.lens.FocalLengthIn35mmFormat});
    PutText(e, EXIF_IFD_EXIF, EXIF_TAG_LENS_MAKE, FirstText({Field(data.lens.LensMake, sizeof data.lens.LensMake)}));
    PutText(e, EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL,
            FirstText({Field(data.lens.Lens, sizeof data.lens.Lens),
                       Field(data.lens.makernotes.Lens, sizeof data.lens.makernotes.Lens)}));
    PutLensSpecification(e, data.lens);
    PutGps(e, shot.parsed_gps);
    // Tested before the color space is added, so a block holding only that one tag is never
    // produced.
    if (!HasTags(e))
        return {};
    if (data.params.output_color == 1)
        PutShorts(e, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, {1});  // LibRaw develops into sRGB
    std::vector<std::string> unsaid;  // the child has no one to tell; LibRaw's fields are short
    return SaveBlock(e, unsaid);
}

}  // namespace metadata
