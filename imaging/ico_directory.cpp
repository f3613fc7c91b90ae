/*
 * Parses an icon or cursor directory from a byte buffer with Le16 and Le32, which give zeros for
 * fields past the buffer's end. ReadIcoDirectory reads the header's type and count, then hands
 * each whole 16-byte slice to ReadIcoEntry.
 */
#include "imaging/ico_directory.h"

#include "imaging/le_bytes.h"

#include <algorithm>

namespace imaging {

IcoEntry ReadIcoEntry(std::span<const std::uint8_t> entry) {
    IcoEntry e;
    e.width = entry.size() > 0 ? entry[0] : 0;
    e.height = entry.size() > 1 ? entry[1] : 0;
    e.planesOrHotSpotX = Le16(entry, 4);
    e.bitCountOrHotSpotY = Le16(entry, 6);
    e.bytes = Le32(entry, 8);
    e.offset = Le32(entry, 12);
    return e;
}

IcoDirectory ReadIcoDirectory(std::span<const std::uint8_t> fileStart) {
    IcoDirectory directory;
    if (fileStart.size() < kIcoHeaderBytes)
        return directory;
    directory.headerRead = true;
    directory.type = Le16(fileStart, 2);
    directory.declaredCount = Le16(fileStart, 4);
    // Example: a 40-byte buffer leaves 34 bytes after the header, room for 2 whole entries, so a
    // header declaring 3 entries yields 2.
    const std::size_t whole = (fileStart.size() - kIcoHeaderBytes) / kIcoEntryBytes;
    const std::size_t count = std::min<std::size_t>(directory.declaredCount, whole);
    directory.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        directory.entries.push_back(ReadIcoEntry(fileStart.subspan(IcoEntryOffset(i), kIcoEntryBytes)));
    return directory;
}

}  // namespace imaging
