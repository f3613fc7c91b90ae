#pragma once
// EXIF blocks through libexif, for the format readers that build one from their file's own
// fields. Values are given as host numbers and stored in the block's byte order.

#include "metadata.h"

#include <libexif/exif-data.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace metadata {

// A tag that a JPEG made from the source can carry (it still holds for the JPEG), the kind and
// number of values it takes (0: any number), and its rank when an EXIF block has to be trimmed
// to fit one JPEG segment: the highest rank goes first.
enum class Kind { Text, Integer, Rational, SRational, Byte, Undefined };
constexpr int kOurs = -1;      // set for the JPEG itself (orientation, dimensions, version)
constexpr int kEssential = 0;  // when and with what: date, camera, exposure
constexpr int kUseful = 1;     // lens, place, authorship, time details
constexpr int kDetail = 2;     // further shooting details
constexpr int kFreeText = 3;   // texts of any length
struct Kept {
    ExifIfd ifd;
    int tag;
    Kind kind;
    unsigned count;
    int rank;
};
// nullptr when the tag does not hold for the JPEG.
const Kept* FindKept(ExifIfd ifd, int tag);

std::string TagName(ExifIfd ifd, int tag);

struct ExifUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using Exif = std::unique_ptr<ExifData, ExifUnref>;

// An empty block that libexif leaves as it is (no tags of its own added or "fixed").
Exif NewExif(ExifByteOrder order = EXIF_BYTE_ORDER_INTEL);

// Each puts one tag into `ifd`, replacing an entry with the same tag. PutStored takes the values as
// stored in the block's byte order; an empty value puts nothing.
void PutStored(ExifData* exif, ExifIfd ifd, int tag, ExifFormat format, unsigned long components,
               const std::uint8_t* stored, std::size_t size);
void PutAscii(ExifData* exif, ExifIfd ifd, int tag, std::string_view text);
void PutBytes(ExifData* exif, ExifIfd ifd, int tag, ExifFormat format, const std::uint8_t* bytes,
              std::size_t count);  // BYTE, SBYTE or UNDEFINED
void PutShorts(ExifData* exif, ExifIfd ifd, int tag, const std::vector<std::uint16_t>& values);
void PutLongs(ExifData* exif, ExifIfd ifd, int tag, const std::vector<std::uint32_t>& values);
// Fractions are found for the values (1/250 for 0.004, also from a float's rounding); a value
// that is not finite or outside the format's range leaves the tag out.
void PutRationals(ExifData* exif, ExifIfd ifd, int tag, const std::vector<double>& values);
void PutSRationals(ExifData* exif, ExifIfd ifd, int tag, const std::vector<double>& values);

// True when the block holds at least one tag.
bool HasTags(ExifData* exif);

// The block as an APP1 payload ("Exif\0\0", then the TIFF structure) of at most
// kMaxApp1Payload bytes. While it is larger the least useful tag goes: tags that do not hold
// first, then by rank, the largest of a rank first (never kOurs); the names of the tags that
// went are appended to `dropped`. Empty when the block holds no tags or cannot be made to fit.
std::vector<std::uint8_t> SaveFitting(ExifData* exif, std::vector<std::string>& dropped);

// The block a format reader hands over: SaveFitting without the "Exif" header (so libexif, which
// reads only the first 64 KB of a block, reads all of it); what had to go is noted.
std::vector<std::uint8_t> SaveBlock(ExifData* exif, std::vector<std::string>& notes);

// "A, B, C"
std::string Joined(const std::vector<std::string>& names);

}  // namespace metadata
