/*
 * Creates a writable file under a fresh random name of 12 base-36 characters, trying again
 * whenever the name is already taken.
 */
#include "imaging/temp_file.h"

#include <cerrno>
#include <random>

#include <fcntl.h>

namespace imaging {

int CreateTempIn(int dirFd, const std::string& folder, mode_t mode, std::string* path) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    // O_EXCL makes openat fail with EEXIST on a taken name, so only that error leads to another of
    // at most 100 names; any other errno returns at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + ".pictavor-";
        for (int i = 0; i < 12; ++i)
            candidate += kDigits[random() % (sizeof kDigits - 1)];
        candidate += ".tmp";
        const int fd = ::openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace imaging
