// PNG metadata: the eXIf chunk (an EXIF block as it stands), else a tEXt or iTXt "Creation Time"
// made into the EXIF capture date. It walks the chunk list on its own (png_chunks, CRC checked),
// so it serves whichever reader decodes the pixels, and it looks past the image data too (eXIf and
// text chunks may follow it).

#include "metadata.h"
#include "metadata_exif.h"
#include "png_chunks.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace metadata {
namespace {

constexpr std::uint32_t kMaxChunks = 4096;              // chunk headers before the image data
constexpr std::uint32_t kMaxExifChunk = 8u << 20;       // a larger eXIf is left out
constexpr std::uint32_t kMaxTimeChunk = 1024;           // a creation time needs far less
constexpr std::uint64_t kTailBytes = 1u << 20;          // read of the file's end for later chunks
constexpr std::string_view kCreationTime{"Creation Time\0", 14};

bool CrcMatches(const std::uint8_t* typeAndData, std::uint32_t length) {
    return pngchunks::Big32(typeAndData + 4 + length) == pngchunks::Crc(typeAndData, 4 + std::size_t(length));
}

// A small reader over the text of a date.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool Done() const { return at == text.size(); }
    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    bool Take(char c) {
        if (Peek() != c)
            return false;
        ++at;
        return true;
    }
    void Blanks() {
        while (Peek() == ' ' || Peek() == '\t')
            ++at;
    }
    // From `least` to `most` digits.
    bool Number(int least, int most, int& value) {
        int digits = 0;
        value = 0;
        while (digits < most && Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (text[at++] - '0');
            ++digits;
        }
        return digits >= least;
    }
};

struct When {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasOffset = false;
    int offsetMinutes = 0;
};

bool ReadClock(Cursor& in, When& when) {
    if (!in.Number(1, 2, when.hour) || !in.Take(':') || !in.Number(2, 2, when.minute))
        return false;
    if (in.Take(':') && !in.Number(2, 2, when.second))
        return false;
    if (in.Take('.') || in.Take(',')) {
        int fraction = 0;
        if (!in.Number(1, 9, fraction))
            return false;
    }
    return true;
}

// "Z", "+hh", "+hhmm" or "+hh:mm" (and "GMT", "UT", "UTC"); nothing at all is fine too.
bool ReadZone(Cursor& in, When& when) {
    in.Blanks();
    const std::string_view rest = in.text.substr(in.at);
    if (rest == "Z" || rest == "GMT" || rest == "UT" || rest == "UTC") {
        when.hasOffset = true;
        in.at = in.text.size();
        return true;
    }
    const char sign = in.Peek();
    if (sign != '+' && sign != '-')
        return in.Done();
    ++in.at;
    int hours = 0, minutes = 0;
    if (!in.Number(2, 2, hours))
        return false;
    in.Take(':');
    if (!in.Done() && !in.Number(2, 2, minutes))
        return false;
    if (hours > 14 || minutes > 59)
        return false;
    when.hasOffset = true;
    when.offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return in.Done();
}

// ISO 8601 ("2021-05-06T07:08:09+02:00", also with a blank for the T) and EXIF's own
// "2021:05:06 07:08:09".
bool ReadIso(std::string_view text, When& when) {
    Cursor in{text};
    if (!in.Number(4, 4, when.year))
        return false;
    const char separator = in.Peek();
    if ((separator != '-' && separator != ':') || !in.Take(separator) || !in.Number(2, 2, when.month) ||
        !in.Take(separator) || !in.Number(2, 2, when.day))
        return false;
    if (!in.Take('T') && !in.Take(' '))
        return false;
    in.Blanks();
    return ReadClock(in, when) && ReadZone(in, when);
}

// RFC 1123 as the PNG format suggests: "Thu, 06 May 2021 07:08:09 GMT" (weekday optional).
bool ReadRfc1123(std::string_view text, When& when) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    Cursor in{text};
    if (const auto comma = text.find(','); comma != std::string_view::npos && comma <= 9)
        in.at = comma + 1;
    in.Blanks();
    if (!in.Number(1, 2, when.day))
        return false;
    in.Blanks();
    if (in.text.size() < in.at + 3)
        return false;
    std::string month(in.text.substr(in.at, 3));
    for (char& c : month)
        c = char(c | 0x20);
    for (int i = 0; i < 12; ++i)
        if (month == kMonths[i])
            when.month = i + 1;
    in.at += 3;
    in.Blanks();
    if (when.month == 0 || !in.Number(4, 4, when.year))
        return false;
    in.Blanks();
    return ReadClock(in, when) && ReadZone(in, when);
}

bool Plausible(const When& when) {
    return when.year >= 1 && when.month >= 1 && when.month <= 12 && when.day >= 1 && when.day <= 31 &&
           when.hour <= 23 && when.minute <= 59 && when.second <= 60;
}

// The EXIF block for a creation time, empty when the text is no date this understands.
std::vector<std::uint8_t> CreationTimeBlock(std::string_view text, std::vector<std::string>& notes) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    When when;
    if (!(ReadIso(text, when) || (when = When{}, ReadRfc1123(text, when))) || !Plausible(when))
        return {};
    char date[64];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    Exif exif = NewExif();
    if (!exif)
        return {};
    PutAscii(exif.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME, date);
    PutAscii(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, date);
    if (when.hasOffset) {
        const int minutes = when.offsetMinutes < 0 ? -when.offsetMinutes : when.offsetMinutes;
        char offset[16];
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", when.offsetMinutes < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        PutAscii(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME, offset);
        PutAscii(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, offset);
    }
    return SaveBlock(exif.get(), notes);
}

// The text of a tEXt or uncompressed iTXt chunk whose keyword is "Creation Time".
bool CreationTimeText(std::string_view type, std::string_view data, std::string_view& text, bool& compressed) {
    if (!data.starts_with(kCreationTime))
        return false;
    data.remove_prefix(kCreationTime.size());
    if (type == "tEXt") {
        text = data;
        return true;
    }
    // iTXt: compression flag and method, language tag, translated keyword, then the text.
    if (data.size() < 2)
        return false;
    compressed = data[0] != 0;
    data.remove_prefix(2);
    for (int field = 0; field < 2; ++field) {
        const auto end = data.find('\0');
        if (end == std::string_view::npos)
            return false;
        data.remove_prefix(end + 1);
    }
    text = data;
    return !compressed;
}

// What the walk has found so far.
struct Finds {
    std::vector<std::uint8_t> exif;       // the eXIf chunk
    std::vector<std::uint8_t> timeBlock;  // the EXIF block made of a creation time
    std::vector<std::string> notes;
};

// Whether a chunk of this type could still add anything.
bool Wanted(std::string_view type, const Finds& finds) {
    if (type == "eXIf")
        return finds.exif.empty();
    return (type == "tEXt" || type == "iTXt") && finds.timeBlock.empty();
}

// Takes an eXIf chunk or a text chunk with the keyword looked for. `data` is null when the chunk was
// too large to be read; `intact` says whether its CRC matched.
void Consider(std::string_view type, const std::uint8_t* data, std::uint32_t length, bool intact, Finds& finds) {
    if (!Wanted(type, finds))
        return;
    if (type == "eXIf") {
        if (!data) {
            finds.notes.push_back("the PNG eXIf chunk is too large (" + std::to_string(length) + " bytes); left out");
        } else if (!intact) {
            finds.notes.push_back("the PNG eXIf chunk is damaged; left out");
        } else {
            // Some writers keep the "Exif\0\0" header of a JPEG segment in front.
            const std::size_t skip = length >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0 ? 6 : 0;
            finds.exif.assign(data + skip, data + length);
            if (finds.exif.empty())
                finds.notes.push_back("the PNG eXIf chunk is empty");
        }
        return;
    }
    const std::string_view chunk(reinterpret_cast<const char*>(data), data ? length : 0);
    if (data && !chunk.starts_with(kCreationTime))
        return;
    std::string_view text;
    bool compressed = false;
    if (!data || !intact) {
        finds.notes.push_back("the PNG Creation Time is damaged or too long; left out");
    } else if (CreationTimeText(type, chunk, text, compressed)) {
        finds.timeBlock = CreationTimeBlock(text, finds.notes);
        if (finds.timeBlock.empty())
            finds.notes.push_back("the PNG Creation Time \"" + std::string(text.substr(0, 64)) +
                                  "\" is not a date and time understood here; left out");
    } else {
        finds.notes.push_back(compressed ? "the PNG Creation Time is compressed; left out"
                                         : "the PNG Creation Time is damaged; left out");
    }
}

// Up to `size` more bytes of the current chunk's data, appended to `out`.
void Append(pngchunks::Reader& reader, std::size_t size, std::vector<std::uint8_t>& out) {
    while (size > 0) {
        const auto piece = reader.Data(size);
        if (piece.empty())
            return;
        out.insert(out.end(), piece.begin(), piece.end());
        size -= piece.size();
    }
}

// Reads the current chunk to its end. An eXIf chunk, or a text chunk with the keyword looked for,
// goes to Consider; a text chunk is read further only when its keyword is the one looked for.
void Take(pngchunks::Reader& reader, const pngchunks::Header& chunk, Finds& finds) {
    const std::string_view type(chunk.type, 4);
    if (!Wanted(type, finds)) {
        reader.Finish();
        return;
    }
    const bool text = type != "eXIf";
    std::vector<std::uint8_t> data;
    if (text) {
        Append(reader, kCreationTime.size(), data);
        if (data.size() < kCreationTime.size() || std::memcmp(data.data(), kCreationTime.data(), data.size()) != 0) {
            reader.Finish();
            return;
        }
    }
    if (chunk.length > (text ? kMaxTimeChunk : kMaxExifChunk)) {
        Consider(type, nullptr, chunk.length, false, finds);
        reader.Finish();
        return;
    }
    Append(reader, chunk.length - data.size(), data);
    const bool intact = data.size() == chunk.length && reader.Finish();
    data.resize(chunk.length);
    Consider(type, data.data(), chunk.length, intact, finds);
}

// The chunks from the first IDAT (at `idatOffset`) on. Walking every IDAT of a large file would
// read all its image data once more, so only the file's last kTailBytes are read. Where they reach
// back to the first IDAT, the chunks in them are walked one by one; otherwise the window starts
// inside the image data, and a chunk is recognised by its type and a matching CRC, which compressed
// image data practically never has.
void ReadAfterImageData(int fd, std::uint64_t idatOffset, Finds& finds) {
    if (!Wanted("eXIf", finds) && !Wanted("tEXt", finds))
        return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || std::uint64_t(info.st_size) <= idatOffset)
        return;
    const std::uint64_t size = std::uint64_t(info.st_size);
    if (size - idatOffset <= kTailBytes) {
        if (lseek(fd, off_t(idatOffset), SEEK_SET) < 0)
            return;
        pngchunks::Reader reader(fd);
        pngchunks::Header chunk;
        while (reader.Begin(chunk) && !chunk.Is("IEND")) {
            if (chunk.Is("IDAT"))
                reader.Finish();
            else
                Take(reader, chunk, finds);
        }
        return;
    }
    const std::uint64_t start = size - kTailBytes;
    std::vector<std::uint8_t> tail(kTailBytes);
    if (pread(fd, tail.data(), tail.size(), off_t(start)) != ssize_t(tail.size()))
        return;
    const std::uint8_t* p = tail.data();
    for (std::size_t at = 4; at + 8 <= tail.size(); ++at) {
        if (p[at] != 'e' && p[at] != 't' && p[at] != 'i')
            continue;
        const std::string_view type(reinterpret_cast<const char*>(p + at), 4);
        const std::uint32_t length = pngchunks::Big32(p + at - 4);
        if (!Wanted(type, finds) || length > tail.size() - at - 8 || !CrcMatches(p + at, length))
            continue;
        Consider(type, p + at + 4, length, true, finds);
        at += 4 + std::size_t(length) + 3;
    }
}

}  // namespace

image::Metadata FromPng(const std::string& path) {
    Finds finds;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    pngchunks::Reader reader(fd);
    std::uint8_t signature[8];
    if (reader.ReadRaw(signature, sizeof signature)) {
        std::uint64_t offset = sizeof signature;
        pngchunks::Header chunk;
        for (std::uint32_t walked = 0; walked < kMaxChunks && reader.Begin(chunk); ++walked) {
            if (chunk.Is("IEND"))
                break;
            if (chunk.Is("IDAT")) {
                ReadAfterImageData(fd, offset, finds);
                break;
            }
            Take(reader, chunk, finds);
            offset += 12 + std::uint64_t(chunk.length);
        }
    }
    close(fd);
    image::Metadata found;
    found.notes = std::move(finds.notes);
    found.exif = !finds.exif.empty() ? std::move(finds.exif) : std::move(finds.timeBlock);
    return found;
}

}  // namespace metadata
