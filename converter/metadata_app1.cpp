// The JPEG's EXIF APP1 segment, built with libexif from the block a format reader handed over.
// Only tags that still hold for the JPEG go along: nothing about the stored image (strips,
// thumbnail, sub-directories), no maker note (its offsets would break), no colour tag that the
// colour profile rule contradicts, no pixel positions of the source. Orientation is 1 (the pixels
// are already turned) and the pixel dimensions are the JPEG's.

#include "metadata.h"
#include "metadata_exif.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace metadata {
namespace {

constexpr ExifIfd k0 = EXIF_IFD_0, kExif = EXIF_IFD_EXIF, kGps = EXIF_IFD_GPS;

// Blocks beyond this are not even parsed: no EXIF worth carrying is that large.
constexpr std::size_t kMaxFoundBlock = std::size_t(16) << 20;
constexpr char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// libexif reads a block only this far (what one APP1 segment can hold).
constexpr std::size_t kLibexifReads = 0xfffe - sizeof kExifHeader;

bool FormatFits(Kind kind, ExifFormat format) {
    switch (kind) {
    case Kind::Text: return format == EXIF_FORMAT_ASCII;
    case Kind::Integer: return format == EXIF_FORMAT_SHORT || format == EXIF_FORMAT_LONG;
    case Kind::Rational: return format == EXIF_FORMAT_RATIONAL;
    case Kind::SRational: return format == EXIF_FORMAT_SRATIONAL;
    case Kind::Byte: return format == EXIF_FORMAT_BYTE;
    case Kind::Undefined: return format == EXIF_FORMAT_UNDEFINED;
    }
    return false;
}

// The text up to its first NUL, without trailing blanks (cameras pad fields with spaces).
std::string_view CleanText(const ExifEntry& entry) {
    std::string_view text(reinterpret_cast<const char*>(entry.data), entry.size);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool IsDateTag(ExifIfd ifd, ExifTag tag) {
    return (ifd == k0 && tag == EXIF_TAG_DATE_TIME) ||
           (ifd == kExif && (tag == EXIF_TAG_DATE_TIME_ORIGINAL || tag == EXIF_TAG_DATE_TIME_DIGITIZED));
}

// "YYYY:MM:DD HH:MM:SS" with each field in its range; EXIF allows blanks for unknown fields.
bool IsDate(std::string_view text) {
    if (text.size() != 19)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char expected = i == 4 || i == 7 || i == 13 || i == 16 ? ':' : i == 10 ? ' ' : 0;
        if (expected ? text[i] != expected : !((text[i] >= '0' && text[i] <= '9') || text[i] == ' '))
            return false;
    }
    struct Field {
        std::size_t at;
        int least, most;
    };
    for (const Field field : {Field{5, 1, 12}, Field{8, 1, 31}, Field{11, 0, 23}, Field{14, 0, 59}, Field{17, 0, 60}}) {
        const char high = text[field.at], low = text[field.at + 1];
        if (high == ' ' && low == ' ')
            continue;
        if (high == ' ' || low == ' ')
            return false;
        const int value = (high - '0') * 10 + (low - '0');
        if (value < field.least || value > field.most)
            return false;
    }
    return true;
}

// Some writers keep a machine-readable document (OME-XML and the like) in ImageDescription; it
// describes the source file, not the picture.
bool IsDocument(ExifIfd ifd, ExifTag tag, std::string_view text) {
    return ifd == k0 && tag == EXIF_TAG_IMAGE_DESCRIPTION && text.starts_with('<');
}

struct Loaded {
    Exif exif;
    bool damaged = false;
};

extern "C" void OnLibexifLog(ExifLog*, ExifLogCode code, const char*, const char*, va_list, void* user) {
    if (code == EXIF_LOG_CODE_CORRUPT_DATA || code == EXIF_LOG_CODE_NO_MEMORY)
        *static_cast<bool*>(user) = true;
}

Loaded Load(const std::vector<std::uint8_t>& block) {
    Loaded loaded;
    loaded.exif = Exif(exif_data_new());
    if (!loaded.exif) {
        loaded.damaged = true;
        return loaded;
    }
    ExifData* exif = loaded.exif.get();
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    ExifLog* log = exif_log_new();
    if (log) {
        exif_log_set_func(log, OnLibexifLog, &loaded.damaged);
        exif_data_log(exif, log);
    }
    std::vector<std::uint8_t> payload(std::begin(kExifHeader), std::end(kExifHeader));
    payload.insert(payload.end(), block.begin(), block.end());
    exif_data_load_data(exif, payload.data(), static_cast<unsigned int>(payload.size()));
    if (log) {
        exif_data_log(exif, nullptr);
        exif_log_unref(log);
    }
    return loaded;
}

// Copies the tags that still hold from `from` into `to`; returns how many it copied and lists
// the ones left out as damaged.
int CopyKept(ExifData* from, ExifData* to, bool colourSpaceHolds, std::vector<std::string>& damaged) {
    int copied = 0;
    for (const ExifIfd ifd : {k0, kExif, kGps}) {
        ExifContent* content = from->ifd[ifd];
        for (unsigned int i = 0; content && i < content->count; ++i) {
            const ExifEntry& entry = *content->entries[i];
            const Kept* kept = FindKept(ifd, entry.tag);
            if (!kept || kept->rank == kOurs || (entry.tag == EXIF_TAG_COLOR_SPACE && !colourSpaceHolds))
                continue;
            const unsigned char unit = exif_format_get_size(entry.format);
            const bool intact = entry.data && entry.components > 0 && FormatFits(kept->kind, entry.format) &&
                                (kept->count == 0 || entry.components == kept->count) &&
                                entry.size == entry.components * unit;
            if (!intact) {
                damaged.push_back(TagName(ifd, entry.tag));
                continue;
            }
            if (kept->kind == Kind::Text) {
                const std::string_view text = CleanText(entry);
                if (text.empty() || (IsDateTag(ifd, entry.tag) && text.starts_with("0000:00:00")) ||
                    IsDocument(ifd, entry.tag, text))
                    continue;  // blank, or nothing about the picture
                if (IsDateTag(ifd, entry.tag) && !IsDate(text)) {
                    damaged.push_back(TagName(ifd, entry.tag));
                    continue;
                }
                PutAscii(to, ifd, entry.tag, text);
            } else {
                PutStored(to, ifd, entry.tag, entry.format, entry.components, entry.data, entry.size);
            }
            ++copied;
        }
    }
    return copied;
}

// True when a tag of the source is left.
bool CarriesSourceTags(ExifData* exif) {
    for (const ExifIfd ifd : {k0, kExif, kGps})
        for (unsigned int i = 0; i < exif->ifd[ifd]->count; ++i)
            if (const Kept* kept = FindKept(ifd, exif->ifd[ifd]->entries[i]->tag); kept && kept->rank != kOurs)
                return true;
    return false;
}

}  // namespace

std::vector<std::uint8_t> App1(const image::Metadata& found, const Target& target, std::vector<std::string>& notes) {
    if (found.exif.empty())
        return {};
    if (found.exif.size() > kMaxFoundBlock) {
        notes.push_back("the EXIF block is too large (" + std::to_string(found.exif.size()) + " bytes); left out");
        return {};
    }
    if (found.exif.size() > kLibexifReads)
        notes.push_back("the EXIF block is larger than 64 KB; tags stored beyond that are not read");
    Loaded loaded = Load(found.exif);
    Exif built = NewExif(loaded.exif ? exif_data_get_byte_order(loaded.exif.get()) : EXIF_BYTE_ORDER_INTEL);
    if (!loaded.exif || !built) {
        notes.push_back("out of memory for the EXIF; left out");
        return {};
    }
    std::vector<std::string> damaged;
    const int copied = CopyKept(loaded.exif.get(), built.get(), target.colourSpaceHolds, damaged);
    if (!damaged.empty())
        notes.push_back("damaged EXIF tags left out: " + Joined(damaged));
    if (copied == 0) {
        if (!HasTags(loaded.exif.get()))
            notes.push_back("the EXIF block cannot be read; left out");
        else if (loaded.damaged && damaged.empty())
            notes.push_back("the EXIF block is damaged; nothing of it could be used");
        return {};
    }
    if (loaded.damaged)
        notes.push_back("the EXIF block is damaged; the tags that could be read are kept");

    ExifData* exif = built.get();
    PutShorts(exif, k0, EXIF_TAG_ORIENTATION, {1});
    const std::uint8_t version[4] = {'0', '2', '3', '1'};
    PutBytes(exif, kExif, EXIF_TAG_EXIF_VERSION, EXIF_FORMAT_UNDEFINED, version, sizeof version);
    PutLongs(exif, kExif, EXIF_TAG_PIXEL_X_DIMENSION, {target.width});
    PutLongs(exif, kExif, EXIF_TAG_PIXEL_Y_DIMENSION, {target.height});

    std::vector<std::string> trimmed;
    std::vector<std::uint8_t> payload = SaveFitting(exif, trimmed);
    if (!trimmed.empty())
        notes.push_back("EXIF trimmed to fit one JPEG segment; left out: " + Joined(trimmed));
    if (!CarriesSourceTags(exif))
        return {};
    if (payload.size() <= sizeof kExifHeader || std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) != 0) {
        notes.push_back("the EXIF could not be written; left out");
        return {};
    }
    return payload;
}

}  // namespace metadata
