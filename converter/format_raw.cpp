// Camera raw files through LibRaw: camera white balance, sRGB, 8 bits, the camera's
// orientation applied. Demosaicing needs the whole image, so LibRaw's result is held and its
// rows handed on.

#include "formats.h"
#include "pixel_policy.h"

#include <cstring>
#include <fcntl.h>
#include <libraw/libraw.h>
#include <unistd.h>

namespace formats {
namespace {

struct MemImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

class RawSource final : public image::Source {
public:
    RawSource(const std::string& path, const image::Limits& limits) : raw_(std::make_unique<LibRaw>()) {
        std::uint64_t fileBytes = 0;
        if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            fileBytes = FileSize(fd);
            close(fd);
        }
        raw_->set_dataerror_handler(OnDataError, this);
        auto& params = raw_->imgdata.params;
        params.use_camera_wb = 1;
        params.output_color = 1;  // sRGB
        params.output_bps = 8;
        Check(raw_->open_file(path.c_str()), "cannot read the raw file");
        policy::CheckSize(raw_->imgdata.sizes.width, raw_->imgdata.sizes.height, fileBytes, limits);
        Check(raw_->unpack(), "cannot unpack the raw data");
        if (dataError_)
            throw image::Error("the raw data is damaged or incomplete");
        Check(raw_->dcraw_process(), "cannot develop the raw data");
        int code = 0;
        image_.reset(raw_->dcraw_make_mem_image(&code));
        if (!image_)
            Check(code ? code : LIBRAW_UNSPECIFIED_ERROR, "cannot develop the raw data");
        raw_->recycle();
        if (image_->type != LIBRAW_IMAGE_BITMAP || image_->bits != 8 || (image_->colors != 3 && image_->colors != 1))
            throw image::Error("unexpected developed raw image");
        header_.width = image_->width;
        header_.height = image_->height;
        header_.layout = image_->colors == 3 ? image::Layout::Rgb8 : image::Layout::Gray8;
        header_.grayOutput = image_->colors == 1;
    }

    void ReadRows(const image::RowCallback& emit) override {
        const std::size_t rowBytes = std::size_t(image_->width) * image_->colors;
        for (std::uint32_t y = 0; y < header_.height; ++y)
            if (!emit(image_->data + y * rowBytes))
                return;
    }

private:
    static void OnDataError(void* self, const char*, const int) { static_cast<RawSource*>(self)->dataError_ = true; }

    static void Check(int code, const char* what) {
        if (code != LIBRAW_SUCCESS)
            throw image::Error(std::string(what) + ": " + libraw_strerror(code));
    }

    std::unique_ptr<LibRaw> raw_;
    std::unique_ptr<libraw_processed_image_t, MemImageFree> image_;
    bool dataError_ = false;
};

}  // namespace

std::unique_ptr<image::Source> OpenRaw(const std::string& path, const image::Limits& limits) {
    return std::make_unique<RawSource>(path, limits);
}

}  // namespace formats
