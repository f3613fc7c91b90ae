#include "formats.h"

#include "metadata.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

std::uint64_t FileSize(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

Kind Detect(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw image::Error(std::string("cannot open it: ") + std::strerror(errno));
    std::uint8_t head[16] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof head)) {
        const ssize_t n = read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    close(fd);
    const std::size_t size = std::size_t(got);
    if (size == 0)
        throw image::Error("the file is empty");
    if (LooksLikePng(head, size))
        return Kind::Png;
    if (LooksLikeTiff(head, size))
        return LooksLikeRawTiff(path, head, size) ? Kind::Raw : Kind::Tiff;
    if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return Kind::Jpeg;
    return Kind::Unknown;
}

std::unique_ptr<image::Source> Open(const std::string& path, const image::Limits& limits) {
    switch (Detect(path)) {
    // PNG and TIFF metadata is read apart from the pixels, so that every reader of the format
    // gets it; the raw reader reads its own.
    case Kind::Png: {
        auto source = OpenPng(path, limits);
        source->SetMetadata(metadata::FromPng(path));
        return source;
    }
    case Kind::Tiff: {
        auto source = OpenTiff(path, limits);
        source->SetMetadata(metadata::FromTiff(path));
        return source;
    }
    case Kind::Raw:
        // Its first TIFF page would only be the camera's thumbnail: no fallback to it.
        return OpenRaw(path, limits);
    case Kind::Jpeg:
        throw image::Error("it is a JPEG file already; only PNG, TIFF and camera raw files are converted");
    case Kind::Unknown:
        break;
    }
    // Camera raw formats without a TIFF structure (and anything else) go to the raw reader,
    // which knows their signatures.
    try {
        return OpenRaw(path, limits);
    } catch (const image::DecoderCrash&) {
        throw;
    } catch (const image::Error&) {
        throw image::Error("it is not a PNG, TIFF or camera raw image");
    }
}

std::unique_ptr<image::Source> OpenPage(const std::string& path, const image::Limits& limits, int page) {
    if (page == 1)
        return Open(path, limits);
    if (Detect(path) == Kind::Tiff) {
        auto source = OpenTiff(path, limits, page);
        source->SetMetadata(metadata::FromTiff(path, page));
        return source;
    }
    Open(path, limits);  // a file it cannot read at all is refused for that
    throw image::Error("it has only 1 page");
}

int PageCount(const std::string& path, const image::Limits& limits) {
    if (Detect(path) == Kind::Tiff)
        return TiffPageCount(path);
    Open(path, limits);
    return 1;
}

}  // namespace formats
