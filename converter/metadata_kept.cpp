// The tags that still hold for a JPEG made from the source. Not among them: anything about the
// stored image (strips, tiles, thumbnail, sub-directories, sample layout), the maker note (its
// offsets would break), colour tags other than ColorSpace (white point, primaries, transfer
// function, gamma: the colour profile rule decides colours), pixel positions in the source
// (subject area and location), the interoperability directory, image IDs and related files.

#include "metadata_exif.h"

namespace metadata {
namespace {

// Short aliases keep the table rows on one line.
constexpr ExifIfd k0 = EXIF_IFD_0, kExif = EXIF_IFD_EXIF, kGps = EXIF_IFD_GPS;

// Each row names a tag that a JPEG made from the source may keep, with its directory, kind and
// value count (0 for any number, as for texts). The rank sets the trimming order in
// DropLeastUseful: tags missing from this table go first, then kFreeText, kDetail, kUseful and
// kEssential in that order, the largest entry of a rank first. kOurs rows are never dropped. For
// example, a long UserComment goes before GPSDOP, and GPSDOP goes before FNumber.
constexpr Kept kKept[] = {
    {k0, EXIF_TAG_ORIENTATION, Kind::Integer, 1, kOurs},
    {kExif, EXIF_TAG_EXIF_VERSION, Kind::Undefined, 4, kOurs},
    {kExif, EXIF_TAG_PIXEL_X_DIMENSION, Kind::Integer, 1, kOurs},
    {kExif, EXIF_TAG_PIXEL_Y_DIMENSION, Kind::Integer, 1, kOurs},

    {k0, EXIF_TAG_IMAGE_DESCRIPTION, Kind::Text, 0, kFreeText},
    {k0, EXIF_TAG_MAKE, Kind::Text, 0, kEssential},
    {k0, EXIF_TAG_MODEL, Kind::Text, 0, kEssential},
    {k0, EXIF_TAG_SOFTWARE, Kind::Text, 0, kFreeText},
    {k0, EXIF_TAG_DATE_TIME, Kind::Text, 0, kEssential},
    {k0, EXIF_TAG_ARTIST, Kind::Text, 0, kUseful},
    {k0, EXIF_TAG_COPYRIGHT, Kind::Text, 0, kUseful},

    {kExif, EXIF_TAG_EXPOSURE_TIME, Kind::Rational, 1, kEssential},
    {kExif, EXIF_TAG_FNUMBER, Kind::Rational, 1, kEssential},
    {kExif, EXIF_TAG_EXPOSURE_PROGRAM, Kind::Integer, 1, kUseful},
    {kExif, EXIF_TAG_SPECTRAL_SENSITIVITY, Kind::Text, 0, kDetail},
    {kExif, EXIF_TAG_ISO_SPEED_RATINGS, Kind::Integer, 0, kEssential},
    {kExif, EXIF_TAG_SENSITIVITY_TYPE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_STANDARD_OUTPUT_SENSITIVITY, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_RECOMMENDED_EXPOSURE_INDEX, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_ISO_SPEED, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_DATE_TIME_ORIGINAL, Kind::Text, 0, kEssential},
    {kExif, EXIF_TAG_DATE_TIME_DIGITIZED, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_OFFSET_TIME, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_OFFSET_TIME_ORIGINAL, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_OFFSET_TIME_DIGITIZED, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_SHUTTER_SPEED_VALUE, Kind::SRational, 1, kDetail},
    {kExif, EXIF_TAG_APERTURE_VALUE, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_BRIGHTNESS_VALUE, Kind::SRational, 1, kDetail},
    {kExif, EXIF_TAG_EXPOSURE_BIAS_VALUE, Kind::SRational, 1, kUseful},
    {kExif, EXIF_TAG_MAX_APERTURE_VALUE, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_SUBJECT_DISTANCE, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_METERING_MODE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_LIGHT_SOURCE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_FLASH, Kind::Integer, 1, kUseful},
    {kExif, EXIF_TAG_FOCAL_LENGTH, Kind::Rational, 1, kEssential},
    {kExif, EXIF_TAG_USER_COMMENT, Kind::Undefined, 0, kFreeText},
    {kExif, EXIF_TAG_SUB_SEC_TIME, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_SUB_SEC_TIME_DIGITIZED, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_COLOR_SPACE, Kind::Integer, 1, kUseful},
    {kExif, EXIF_TAG_FLASH_ENERGY, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_EXPOSURE_INDEX, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_SENSING_METHOD, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_FILE_SOURCE, Kind::Undefined, 1, kDetail},
    {kExif, EXIF_TAG_SCENE_TYPE, Kind::Undefined, 1, kDetail},
    {kExif, EXIF_TAG_CUSTOM_RENDERED, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_EXPOSURE_MODE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_WHITE_BALANCE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_DIGITAL_ZOOM_RATIO, Kind::Rational, 1, kDetail},
    {kExif, EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM, Kind::Integer, 1, kUseful},
    {kExif, EXIF_TAG_SCENE_CAPTURE_TYPE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_GAIN_CONTROL, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_CONTRAST, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_SATURATION, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_SHARPNESS, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_SUBJECT_DISTANCE_RANGE, Kind::Integer, 1, kDetail},
    {kExif, EXIF_TAG_CAMERA_OWNER_NAME, Kind::Text, 0, kFreeText},
    {kExif, EXIF_TAG_BODY_SERIAL_NUMBER, Kind::Text, 0, kFreeText},
    {kExif, EXIF_TAG_LENS_SPECIFICATION, Kind::Rational, 4, kUseful},
    {kExif, EXIF_TAG_LENS_MAKE, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_LENS_MODEL, Kind::Text, 0, kUseful},
    {kExif, EXIF_TAG_LENS_SERIAL_NUMBER, Kind::Text, 0, kFreeText},

    {kGps, EXIF_TAG_GPS_VERSION_ID, Kind::Byte, 4, kUseful},
    {kGps, EXIF_TAG_GPS_LATITUDE_REF, Kind::Text, 0, kUseful},
    {kGps, EXIF_TAG_GPS_LATITUDE, Kind::Rational, 3, kUseful},
    {kGps, EXIF_TAG_GPS_LONGITUDE_REF, Kind::Text, 0, kUseful},
    {kGps, EXIF_TAG_GPS_LONGITUDE, Kind::Rational, 3, kUseful},
    {kGps, EXIF_TAG_GPS_ALTITUDE_REF, Kind::Byte, 1, kUseful},
    {kGps, EXIF_TAG_GPS_ALTITUDE, Kind::Rational, 1, kUseful},
    {kGps, EXIF_TAG_GPS_TIME_STAMP, Kind::Rational, 3, kUseful},
    {kGps, EXIF_TAG_GPS_SATELLITES, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_STATUS, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_MEASURE_MODE, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DOP, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_SPEED_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_SPEED, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_TRACK_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_TRACK, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_IMG_DIRECTION_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_IMG_DIRECTION, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_MAP_DATUM, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_LATITUDE_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_LATITUDE, Kind::Rational, 3, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_LONGITUDE_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_LONGITUDE, Kind::Rational, 3, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_BEARING_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_BEARING, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_DISTANCE_REF, Kind::Text, 0, kDetail},
    {kGps, EXIF_TAG_GPS_DEST_DISTANCE, Kind::Rational, 1, kDetail},
    {kGps, EXIF_TAG_GPS_PROCESSING_METHOD, Kind::Undefined, 0, kFreeText},
    {kGps, EXIF_TAG_GPS_AREA_INFORMATION, Kind::Undefined, 0, kFreeText},
    {kGps, EXIF_TAG_GPS_DATE_STAMP, Kind::Text, 0, kUseful},
    {kGps, EXIF_TAG_GPS_DIFFERENTIAL, Kind::Integer, 1, kDetail},
    {kGps, EXIF_TAG_GPS_H_POSITIONING_ERROR, Kind::Rational, 1, kDetail},
};

}  // namespace

// This is a linear scan that returns the first row matching both directory and tag. The pointer
// leads into the static table, so it stays valid for the whole run. DropLeastUseful calls this for
// every entry on each trimming pass, so each pass costs the number of entries times the number of
// rows.
const Kept* FindKept(ExifIfd ifd, int tag) {
    for (const Kept& kept : kKept)
        if (kept.ifd == ifd && kept.tag == tag)
            return &kept;
    return nullptr;
}

}  // namespace metadata
