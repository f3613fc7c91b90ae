// Camera raw files through LibRaw: camera white balance, sRGB, 8 bits, the camera's
// orientation applied. Demosaicing needs the whole image, so LibRaw's result is held and its
// rows handed on.
//
// LibRaw runs in a child process that hands the developed image back through a memory file:
// some damaged files make LibRaw itself abort or crash, and that must end in a clear error.

#include "formats.h"
#include "metadata.h"
#include "pixel_policy.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libraw/libraw.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace formats {
namespace {

// What the child writes at the start of the memory file; the pixels follow, then the EXIF block.
struct Handover {
    // The child fills these from LibRaw's developed image. The parent reads them back at offset 0
    // and sizes its mapping from width × height × colors, so the pixel bytes must be packed with
    // no row padding.
    std::uint32_t width = 0, height = 0, colors = 0;
    std::uint32_t exifSize = 0;
    // Empty at its first byte unless fail() ran; on that case the parent falls back to a generic
    // message.
    char error[240] = {};
};

// snprintf cuts the reason to 239 characters and always terminates it, so the parent can use
// handover.error as a C string without checking.
void Fill(Handover& handover, const std::string& error) {
    std::snprintf(handover.error, sizeof handover.error, "%s", error.c_str());
}

// pwrite may write fewer bytes than asked, so this loops. It retries only on EINTR, and gives up
// on any other error or a zero-byte write so the loop cannot spin. The explicit offset keeps each
// write independent of the file position.
bool WriteAt(int fd, const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// The child builds the EXIF block from LibRaw's fields, so it stays small.
constexpr std::uint32_t kMaxExifHandover = std::uint32_t(1) << 20;

// Installed as LibRaw's data error handler; it only raises the flag passed as user data, which
// Develop checks after unpack.
void OnDataError(void* flag, const char*, const int) { *static_cast<bool*>(flag) = true; }

// Runs in the child: develops the file and writes the result (or the reason) into fd.
int Develop(const std::string& path, const image::Limits& limits, int fd) {
    Handover handover;
    // On failure only the header is written, carrying the reason; the parent reads it whatever the
    // exit status was.
    auto fail = [&](const std::string& why) {
        Fill(handover, why);
        WriteAt(fd, &handover, sizeof handover, 0);
        return 1;
    };
    LibRaw raw;
    bool dataError = false;
    raw.set_dataerror_handler(OnDataError, &dataError);
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_color = 1;  // sRGB
    raw.imgdata.params.output_bps = 8;
    // LibRaw turns the capture time into a time_t through mktime; in UTC it comes back unchanged.
    setenv("TZ", "UTC0", 1);
    tzset();
    metadata::RawText text;
    metadata::ListenToRawParser(raw, text);
    int rc = raw.open_file(path.c_str());
    if (rc != LIBRAW_SUCCESS)
        return fail(std::string("cannot read the raw file: ") + libraw_strerror(rc));
    try {
        // The dimensions from the file header are checked before unpack and dcraw_process do the
        // large allocations.
        policy::CheckSize(raw.imgdata.sizes.width, raw.imgdata.sizes.height, limits);
    } catch (const image::Error& error) {
        return fail(error.what());
    }
    if ((rc = raw.unpack()) != LIBRAW_SUCCESS)
        return fail(std::string("cannot unpack the raw data: ") + libraw_strerror(rc));
    // unpack can return success while the handler flagged damage, so the flag is checked
    // separately.
    if (dataError)
        return fail("the raw data is damaged or incomplete");
    if ((rc = raw.dcraw_process()) != LIBRAW_SUCCESS)
        return fail(std::string("cannot develop the raw data: ") + libraw_strerror(rc));
    int code = 0;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&code);
    if (!developed)
        return fail(std::string("cannot develop the raw data: ") + libraw_strerror(code ? code : LIBRAW_UNSPECIFIED_ERROR));
    // Only 8-bit bitmaps with 3 or 1 colours are passed on, which the parent maps to Rgb8 or
    // Gray8.
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 ||
        (developed->colors != 3 && developed->colors != 1))
        return fail("unexpected developed raw image");
    handover.width = developed->width;
    handover.height = developed->height;
    handover.colors = developed->colors;
    std::vector<std::uint8_t> exif;
    try {
        exif = metadata::FromRaw(raw, text);
    } catch (const std::exception&) {
        exif.clear();  // the picture goes on without its metadata
    }
    handover.exifSize = std::uint32_t(exif.size());
    // Pixels go right after the header and EXIF right after the pixels: for 4000 × 3000 × 3, EXIF
    // starts at sizeof(Handover) + 36000000. The header is written last. If a pixel write fails,
    // the header stays all zero, the exit status is 1, and the parent reports a generic failure.
    const bool ok = WriteAt(fd, developed->data, developed->data_size, sizeof handover) &&
                    WriteAt(fd, exif.data(), exif.size(), sizeof handover + developed->data_size) &&
                    WriteAt(fd, &handover, sizeof handover, 0);
    return ok ? 0 : 1;
}

class RawSource final : public image::Source {
public:
    RawSource(const std::string& path, const image::Limits& limits) {
        // Opening once in the parent gives a clear errno message (missing file, no permission)
        // before any child is started.
        if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            close(fd);
        } else {
            throw image::Error(std::string("cannot open it: ") + std::strerror(errno));
        }
        fd_ = memfd_create("raw-image", MFD_CLOEXEC);
        if (fd_ < 0)
            throw image::Error(std::string("cannot make room for the raw image: ") + std::strerror(errno));
        const pid_t child = fork();
        if (child < 0)
            throw image::Error(std::string("cannot start the raw decoder: ") + std::strerror(errno));
        if (child == 0) {
            // LibRaw's own messages in the child go to /dev/null. _exit ends the child without
            // running the parent's destructors or exit handlers.
            if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            _exit(Develop(path, limits, fd_));
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        Handover handover;
        // The header is read before the status is judged, so a failed child's reason can still be
        // shown.
        const bool got = pread(fd_, &handover, sizeof handover, 0) == ssize_t(sizeof handover);
        // A signal becomes DecoderCrash rather than plain Error, which formats::Open passes on
        // instead of turning it into "not a PNG, TIFF or camera raw image".
        if (WIFSIGNALED(status))
            throw image::DecoderCrash("the raw decoder failed on this file (signal " + std::to_string(WTERMSIG(status)) +
                                      ")");
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw image::Error(got && handover.error[0] ? handover.error : "the raw decoder failed on this file");
        // Computed in 64 bits. The file-size check makes sure the mapping below never reaches past
        // the end of the memory file.
        const std::uint64_t bytes = std::uint64_t(handover.width) * handover.height * handover.colors;
        if (handover.width == 0 || handover.height == 0 || FileSize(fd_) < sizeof handover + bytes)
            throw image::Error("the raw decoder returned no image");
        mappedSize_ = sizeof handover + bytes;
        // Only the header and the pixels are mapped; the EXIF after them is read separately with
        // pread.
        void* mapped = mmap(nullptr, mappedSize_, PROT_READ, MAP_SHARED, fd_, 0);
        if (mapped == MAP_FAILED)
            throw image::Error(std::string("cannot read the developed raw image: ") + std::strerror(errno));
        mapped_ = static_cast<const std::uint8_t*>(mapped);
        header_.width = handover.width;
        header_.height = handover.height;
        header_.layout = handover.colors == 3 ? image::Layout::Rgb8 : image::Layout::Gray8;
        header_.grayOutput = handover.colors == 1;
        // An EXIF block over 1 MiB is ignored, and a short read drops it, so the image still opens
        // without metadata.
        if (handover.exifSize > 0 && handover.exifSize <= kMaxExifHandover) {
            header_.metadata.exif.resize(handover.exifSize);
            if (pread(fd_, header_.metadata.exif.data(), handover.exifSize, off_t(mappedSize_)) != ssize_t(handover.exifSize))
                header_.metadata.exif.clear();
        }
    }

    ~RawSource() override {
        if (mapped_)
            munmap(const_cast<std::uint8_t*>(mapped_), mappedSize_);
        if (fd_ >= 0)
            close(fd_);
    }

    // Rows are packed back to back after the header. The loop stops early as soon as emit returns
    // false.
    void ReadRows(const image::RowCallback& emit) override {
        const std::uint8_t* pixels = mapped_ + sizeof(Handover);
        const std::size_t rowBytes = std::size_t(header_.width) * image::BytesPerPixel(header_.layout);
        for (std::uint32_t y = 0; y < header_.height; ++y)
            if (!emit(pixels + y * rowBytes))
                return;
    }

private:
    int fd_ = -1;
    const std::uint8_t* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
};

}  // namespace

// Each call forks a new decoder child and waits for it before returning.
std::unique_ptr<image::Source> OpenRaw(const std::string& path, const image::Limits& limits) {
    return std::make_unique<RawSource>(path, limits);
}

}  // namespace formats
