#pragma once
// What every converter fuzz target needs: the input as a file the readers can open (they open
// paths), and guards smaller than the tool's, so the fuzzer spends its time on structure, not size.

#include "image.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzinput {

// The input in a memory file, for as long as the object lives; path() is empty when none could be made.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
        if (fd_ < 0)
            return;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

inline image::Limits Limits() {
    image::Limits limits;
    limits.maxSide = 8192;
    limits.maxHeldBytes = std::uint64_t(32) << 20;
    return limits;
}

}  // namespace fuzzinput
