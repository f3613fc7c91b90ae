#pragma once
// A new hidden file under a random short name, for writing a file whole before it is renamed
// over its target.

#include <string>

#include <sys/types.h>

namespace imaging {

// Creates ".pictavor-<random>.tmp" in folder (a path relative to dirFd ending in "/", or empty
// for dirFd itself) with mode (filtered by the umask), opened for writing; path receives its
// path relative to dirFd. The name is short, so a target whose own name or path just fits can be
// written through it when the caller works relative to the target's folder. Returns -1 with
// errno set on failure.
int CreateTempIn(int dirFd, const std::string& folder, mode_t mode, std::string* path);

}  // namespace imaging
