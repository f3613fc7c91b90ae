#include "imaging/program_mark.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {
namespace {

constexpr char kProgramName[] = "Pictavor ";
constexpr std::size_t kNameSize = sizeof kProgramName - 1;
// Segments looked at before giving up: the mark follows JFIF, EXIF and the ICC chunks.
constexpr int kSegmentLimit = 64;

bool ReadAt(int fd, off_t offset, std::uint8_t* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = pread(fd, into, size, offset);
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        size -= std::size_t(got);
    }
    return true;
}

bool SegmentsHoldMark(int fd) {
    std::uint8_t head[4];
    if (!ReadAt(fd, 0, head, 2) || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    off_t offset = 2;
    for (int segment = 0; segment < kSegmentLimit; ++segment) {
        if (!ReadAt(fd, offset, head, 4) || head[0] != 0xFF)
            return false;
        const std::uint8_t marker = head[1];
        // Image data (SOS), the end, or no segment at all: no mark before the pixels.
        if (marker == 0xDA || marker == 0xD9 || marker == 0xFF || marker < 0xC0)
            return false;
        const std::size_t length = std::size_t(head[2]) << 8 | head[3];
        if (length < 2)
            return false;
        if (marker == 0xFE && length - 2 >= kNameSize) {
            std::uint8_t comment[kNameSize];
            if (ReadAt(fd, offset + 4, comment, kNameSize) && IsProgramMark(comment, kNameSize))
                return true;
        }
        offset += off_t(2 + length);
    }
    return false;
}

}  // namespace

const std::string& ProgramMark() {
    static const std::string mark = std::string(kProgramName) + PICTAVOR_VERSION;
    return mark;
}

bool IsProgramMark(const std::uint8_t* comment, std::size_t size) {
    return size >= kNameSize && std::memcmp(comment, kProgramName, kNameSize) == 0;
}

bool HasProgramMark(const std::string& path) {
    // No link is followed and a FIFO does not block the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool marked = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && SegmentsHoldMark(fd);
    close(fd);
    return marked;
}

}  // namespace imaging
