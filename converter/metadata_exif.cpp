/*
 * Builds EXIF blocks with libexif from host values and saves them so they fit one JPEG APP1
 * segment. Each Put function encodes its values in the block's byte order and hands the bytes to
 * PutStored, which replaces any entry with the same tag. PutRationals and PutSRationals first turn
 * each double into a fraction through continued-fraction convergents. SaveBlock calls SaveFitting,
 * which saves the block again and again and drops the least useful tag after each oversized save,
 * then strips the six-byte header.
 */
#include "metadata_exif.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace metadata {
namespace {

constexpr std::uint64_t kMaxDenominator = 1000000;
// A float carries about 7 digits, so a fraction this close is the value that was meant.
constexpr double kRelativeTolerance = 1e-7;

// Continued-fraction convergents of `value` (>= 0) until one is close enough or the next would
// pass the limits.
bool Fraction(double value, std::uint64_t maxNumerator, std::uint32_t& numerator, std::uint32_t& denominator) {
    if (!std::isfinite(value) || value < 0 || value > double(maxNumerator))
        return false;
    // The absolute floor keeps the test meaningful for zero and tiny values, where the relative
    // tolerance would shrink to nothing.
    const double tolerance = std::max(value * kRelativeTolerance, 1e-12);
    // h and k hold the numerators and denominators of the last two convergents, seeded so the
    // first step yields a/1. For 0.004: step one gives 0/1 and x becomes 250; step two gives
    // 1/250, which is within tolerance.
    std::uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = value;
    for (int step = 0; step < 64; ++step) {
        const double whole = std::floor(x);
        // Checked before the cast, since x can grow huge when x - whole is tiny and would not fit
        // a uint64.
        if (whole > double(maxNumerator))
            break;
        const auto a = std::uint64_t(whole);
        const std::uint64_t h2 = a * h1 + h0, k2 = a * k1 + k0;
        // When the next convergent passes a limit, the previous one stands even if it is less
        // close.
        if (h2 > maxNumerator || k2 > kMaxDenominator)
            break;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        // x == whole means the expansion has ended exactly and another step would divide by zero.
        if (std::fabs(double(h1) / double(k1) - value) <= tolerance || x == whole)
            break;
        x = 1.0 / (x - whole);
    }
    if (k1 == 0)
        return false;
    // Both casts fit: h1 never exceeds maxNumerator (at most 0xFFFFFFFF) and k1 never exceeds
    // kMaxDenominator.
    numerator = std::uint32_t(h1);
    denominator = std::uint32_t(k1);
    return true;
}

// Takes out the least useful tag (see SaveFitting); false when only kOurs tags are left.
bool DropLeastUseful(ExifData* exif, std::vector<std::string>& dropped) {
    // Unlisted tags get this rank, above every listed rank, so they go before any listed tag.
    constexpr int kDoesNotHold = 99;
    ExifContent* worstContent = nullptr;
    ExifEntry* worst = nullptr;
    // Starting at kOurs with no entry chosen means a kOurs entry is never picked: it cannot beat
    // the rank strictly, and a tie needs an entry already chosen.
    int worstRank = kOurs;
    for (ExifContent* content : exif->ifd) {
        const ExifIfd ifd = exif_content_get_ifd(content);
        for (unsigned int i = 0; content && i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            const Kept* kept = FindKept(ifd, entry->tag);
            const int rank = kept ? kept->rank : kDoesNotHold;
            // Within one rank the larger entry goes first; between equal sizes the first one seen
            // stays chosen.
            if (rank > worstRank || (rank == worstRank && worst && entry->size > worst->size)) {
                worstContent = content;
                worst = entry;
                worstRank = rank;
            }
        }
    }
    if (!worst)
        return false;
    // The name is read before removal, since removal releases the content's hold on the entry.
    dropped.push_back(TagName(exif_content_get_ifd(worstContent), worst->tag));
    exif_content_remove_entry(worstContent, worst);
    return true;
}

}  // namespace

Exif NewExif(ExifByteOrder order) {
    Exif exif(exif_data_new());
    if (!exif)
        return exif;
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // The Put functions read this order to encode their values, so it must be set before any value
    // is put.
    exif_data_set_byte_order(exif.get(), order);
    return exif;
}

void PutStored(ExifData* exif, ExifIfd ifd, int tag, ExifFormat format, unsigned long components,
               const std::uint8_t* stored, std::size_t size) {
    if (!exif || size == 0 || components == 0)
        return;
    ExifContent* content = exif->ifd[ifd];
    // Removing the old entry first keeps each tag at most once in the directory.
    if (ExifEntry* old = exif_content_get_entry(content, ExifTag(tag)))
        exif_content_remove_entry(content, old);
    // The data is allocated from the same allocator as the entry, so releasing the entry releases
    // its data too.
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(mem);
    auto* data = static_cast<unsigned char*>(exif_mem_alloc(mem, ExifLong(size)));
    if (entry && data) {
        std::memcpy(data, stored, size);
        entry->tag = ExifTag(tag);
        entry->format = format;
        entry->components = components;
        entry->data = data;
        entry->size = static_cast<unsigned int>(size);
        exif_content_add_entry(content, entry);
    } else if (data) {
        exif_mem_free(mem, data);
    }
    // The content took its own reference when the entry was added, so dropping ours leaves the
    // content as the only owner.
    if (entry)
        exif_entry_unref(entry);
    exif_mem_unref(mem);
}

void PutAscii(ExifData* exif, ExifIfd ifd, int tag, std::string_view text) {
    std::vector<std::uint8_t> stored(text.begin(), text.end());
    // The count includes the terminating NUL, so "2021:05:06 07:08:09" becomes 20 components.
    stored.push_back(0);
    PutStored(exif, ifd, tag, EXIF_FORMAT_ASCII, stored.size(), stored.data(), stored.size());
}

void PutBytes(ExifData* exif, ExifIfd ifd, int tag, ExifFormat format, const std::uint8_t* bytes,
              std::size_t count) {
    PutStored(exif, ifd, tag, format, count, bytes, count);
}

void PutShorts(ExifData* exif, ExifIfd ifd, int tag, const std::vector<std::uint16_t>& values) {
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    std::vector<std::uint8_t> stored(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        exif_set_short(stored.data() + 2 * i, order, values[i]);
    // Components counts values, while size counts bytes: three shorts give 3 and 6.
    PutStored(exif, ifd, tag, EXIF_FORMAT_SHORT, values.size(), stored.data(), stored.size());
}

void PutLongs(ExifData* exif, ExifIfd ifd, int tag, const std::vector<std::uint32_t>& values) {
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    std::vector<std::uint8_t> stored(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        exif_set_long(stored.data() + 4 * i, order, values[i]);
    PutStored(exif, ifd, tag, EXIF_FORMAT_LONG, values.size(), stored.data(), stored.size());
}

void PutRationals(ExifData* exif, ExifIfd ifd, int tag, const std::vector<double>& values) {
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    std::vector<std::uint8_t> stored(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        ExifRational fraction{};
        // One value without a fraction leaves the whole tag out, not just that value.
        if (!Fraction(values[i], 0xFFFFFFFFu, fraction.numerator, fraction.denominator))
            return;
        exif_set_rational(stored.data() + 8 * i, order, fraction);
    }
    PutStored(exif, ifd, tag, EXIF_FORMAT_RATIONAL, values.size(), stored.data(), stored.size());
}

void PutSRationals(ExifData* exif, ExifIfd ifd, int tag, const std::vector<double>& values) {
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    std::vector<std::uint8_t> stored(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t numerator = 0, denominator = 0;
        // The magnitude is capped at 0x7FFFFFFF so that negating it fits ExifSLong. For -1/3,
        // 0.333… gives 1/3, and the sign goes onto the numerator: -1/3.
        if (!Fraction(std::fabs(values[i]), 0x7FFFFFFFu, numerator, denominator))
            return;
        const ExifSRational fraction{values[i] < 0 ? -ExifSLong(numerator) : ExifSLong(numerator),
                                     ExifSLong(denominator)};
        exif_set_srational(stored.data() + 8 * i, order, fraction);
    }
    PutStored(exif, ifd, tag, EXIF_FORMAT_SRATIONAL, values.size(), stored.data(), stored.size());
}

bool HasTags(ExifData* exif) {
    if (!exif)
        return false;
    for (ExifContent* content : exif->ifd)
        if (content && content->count > 0)
            return true;
    return false;
}

std::string TagName(ExifIfd ifd, int tag) {
    const char* name = exif_tag_get_name_in_ifd(ExifTag(tag), ifd);
    return name ? name : "tag " + std::to_string(tag);
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::vector<std::uint8_t> SaveFitting(ExifData* exif, std::vector<std::string>& dropped) {
    while (HasTags(exif)) {
        unsigned char* saved = nullptr;
        unsigned int size = 0;
        exif_data_save_data(exif, &saved, &size);
        std::vector<std::uint8_t> payload;
        if (saved)
            payload.assign(saved, saved + size);
        std::free(saved);
        // A failed save ends the attempt instead of dropping tags.
        if (payload.empty())
            return {};
        if (payload.size() <= kMaxApp1Payload)
            return payload;
        // Each pass removes exactly one tag and saves again.
        if (!DropLeastUseful(exif, dropped))
            return {};
    }
    return {};
}

std::vector<std::uint8_t> SaveBlock(ExifData* exif, std::vector<std::string>& notes) {
    std::vector<std::string> dropped;
    std::vector<std::uint8_t> block = SaveFitting(exif, dropped);
    if (!dropped.empty())
        notes.push_back("the metadata does not fit one JPEG segment; left out: " + Joined(dropped));
    // A result of six bytes or fewer holds no TIFF structure, so it counts as no block.
    constexpr std::size_t kHeader = 6;  // "Exif\0\0"
    if (block.size() <= kHeader)
        return {};
    block.erase(block.begin(), block.begin() + kHeader);
    return block;
}

}  // namespace metadata
