// Measures the converter tool against ImageMagick, libvips and an in-process floor (decode and
// TurboJPEG encode in one process, no spawn) on a generated corpus. Run by converter_bench.sh.
//
//   converter_measure generate DIR             writes the fixed corpus into DIR (once)
//   converter_measure table DIR TOOL NEF       runs every contender, prints the table
//
// Contenders run interleaved (file by file, in rotating order); each cell is the median over
// all files and runs of a group. Wall time includes process start for every spawned tool; the
// floor is timed inside its process. Peak RSS is the largest resident size of the process and
// its children over the group.

#include "imaging/jpeg_file.h"
#include "photo_rows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <libraw/libraw.h>
#include <spng.h>
#include <tiffio.h>
#include <turbojpeg.h>

namespace fs = std::filesystem;

namespace {

// JPEG quality given to every contender. At 85, which is below 90, Encode picks 4:2:0 chroma
// subsampling for colour pictures.
constexpr int kQuality = 85;

// ---------------------------------------------------------------- corpus

// A photo-like RGB PNG; `noiseLevels` sets how rough it is, `paeth` makes every row Paeth-filtered
// (otherwise libspng picks each row's filter).
void WritePng(const fs::path& path, std::uint32_t width, std::uint32_t height, int seed, int noiseLevels = 16,
              bool paeth = false) {
    // An existing file is kept, so running `generate` again writes only the files that are
    // missing.
    if (fs::exists(path))
        return;
    // The picture is written under a ".part" name and renamed only at the end, so an interrupted
    // run never leaves a truncated file under the final name for the check above to keep.
    const fs::path temp = path.string() + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, file);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    if (paeth)
        spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_PAETH);
    // Progressive encoding takes no whole image (nullptr, 0 bytes). Rows follow one at a time
    // through spng_encode_row, so a 10000 x 10000 picture needs only one row of memory.
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    // One RGB row of 3 bytes per pixel, for example 12000 bytes for a width of 4000.
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    // The seed is added to a fixed start state, so each file gets different noise but the same
    // noise on every run.
    benchpictures::Noise noise{0x9E3779B97F4A7C15ull + std::uint64_t(seed)};
    for (std::uint32_t y = 0; y < height; ++y) {
        benchpictures::PhotoRow(width, height, y, seed, noise, row.data(), noiseLevels);
        const int rc = spng_encode_row(ctx, row.data(), row.size());
        // spng_encode_row returns SPNG_EOI after the last row, which is the normal end and not an
        // error.
        if (rc != 0 && rc != SPNG_EOI) {
            std::fprintf(stderr, "PNG encode: %s\n", spng_strerror(rc));
            std::exit(1);
        }
    }
    // The encoder writes through `file`, so the context is freed before the file is closed.
    spng_ctx_free(ctx);
    std::fclose(file);
    fs::rename(temp, path);
}

// The layout fields of the page being written.
void SetPage(TIFF* tif, std::uint32_t width, std::uint32_t height, int bits, int samples, int photometric,
             int compression, std::uint32_t rowsPerStrip) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Rows per strip sets the strip layout: WriteTiff uses 16 rows, and WriteFaxTiff passes the
    // full height to get a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

void WriteTiff(const fs::path& path, std::uint32_t width, std::uint32_t height, int pages, int seed) {
    if (fs::exists(path))
        return;
    const fs::path temp = path.string() + ".part";
    TIFF* tif = TIFFOpen(temp.c_str(), "w");
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (int page = 0; page < pages; ++page) {
        // The fields are set again for each page because TIFFWriteDirectory below starts a new,
        // empty directory.
        SetPage(tif, width, height, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 16);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The horizontal predictor stores differences between neighbouring samples before LZW
        // compression.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Only multi-page files get page tags; with 3 pages they are numbered 0, 1 and 2 of 3.
        if (pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
        }
        // The noise seed mixes file and page. For seed 60, page 1 adds 60 * 31 + 1 = 1861, so each
        // page differs.
        benchpictures::Noise noise{0xC2B2AE3D27D4EB4Full + std::uint64_t(seed * 31 + page)};
        for (std::uint32_t y = 0; y < height; ++y) {
            // Passing seed + page also shifts the gradients and edges from page to page.
            benchpictures::PhotoRow(width, height, y, seed + page, noise, row.data());
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        // This ends the current page; the next SetPage call goes into a fresh directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    fs::rename(temp, path);
}

// A scanned line drawing: 1 bit per pixel in one Group 4 strip, a grid every 400 pixels.
void WriteFaxTiff(const fs::path& path, std::uint32_t width, std::uint32_t height) {
    if (fs::exists(path))
        return;
    const fs::path temp = path.string() + ".part";
    TIFF* tif = TIFFOpen(temp.c_str(), "w");
    // MINISWHITE makes a 0 bit white. Passing the height as rows per strip puts the whole picture
    // in one Group 4 strip.
    SetPage(tif, width, height, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, height);
    // The byte count rounds up: 20000 pixels need 2500 bytes, and 20001 pixels would need 2501.
    const std::size_t rowBytes = (width + 7) / 8;
    // `between` rows are white except at the grid columns; `across` rows are all black.
    std::vector<std::uint8_t> between(rowBytes, 0), across(rowBytes, 0xFF);
    // Bits are MSB first: x = 0 sets 0x80 of byte 0, and x = 400 sets 0x80 of byte 50.
    for (std::uint32_t x = 0; x < width; x += 400)
        between[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    for (std::uint32_t y = 0; y < height; ++y)
        TIFFWriteScanline(tif, (y % 400 < 2 ? across : between).data(), y, 0);
    TIFFClose(tif);
    fs::rename(temp, path);
}

void Generate(const fs::path& dir) {
    // These folder names are the ones Table lists. Each writer skips files already present.
    fs::create_directories(dir / "png12");
    fs::create_directories(dir / "png100");
    fs::create_directories(dir / "png100smooth");
    fs::create_directories(dir / "tiff12");
    fs::create_directories(dir / "tiffpages");
    fs::create_directories(dir / "tiff100");
    for (int i = 0; i < 20; ++i)
        WritePng(dir / "png12" / ("photo" + std::to_string(i) + ".png"), 4000, 3000, i);
    WritePng(dir / "png100" / "photo100.png", 10000, 10000, 7);
    // Using noiseLevels 2 gives noise of only -1 or 0 per sample, and every row is Paeth-filtered.
    WritePng(dir / "png100smooth" / "smooth100.png", 10000, 10000, 11, 2, true);
    for (int i = 0; i < 6; ++i)
        WriteTiff(dir / "tiff12" / ("photo" + std::to_string(i) + ".tif"), 4000, 3000, 1, 40 + i);
    for (int i = 0; i < 4; ++i)
        WriteTiff(dir / "tiffpages" / ("pages" + std::to_string(i) + ".tif"), 4000, 3000, 3, 60 + i);
    WriteTiff(dir / "tiff100" / "photo100.tif", 10000, 10000, 1, 9);
    fs::create_directories(dir / "fax400");
    WriteFaxTiff(dir / "fax400" / "drawing400.tif", 20000, 20000);
}

// ---------------------------------------------------------------- floor

// Encodes RGB pixels, or gray ones with channels 1.
bool Encode(const std::uint8_t* pixels, int width, int height, const std::string& output, int channels = 3) {
    // TurboJPEG reads TJ_OPTIMIZE when the compressor is created. The variable is set or cleared
    // on every call, so an earlier call's choice never carries over.
    if (imaging::UsesOptimisedTables(width, height, channels, kQuality))
        setenv("TJ_OPTIMIZE", "1", 1);
    else
        unsetenv("TJ_OPTIMIZE");
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means the rows are packed at width * channels bytes. With jpeg null and size 0,
    // TurboJPEG allocates the output buffer, which tjFree releases below.
    const int rc = tjCompress2(handle, pixels, width, 0, height, channels == 1 ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                               channels == 1 ? TJSAMP_GRAY : kQuality < 90 ? TJSAMP_420 : TJSAMP_444, kQuality, 0);
    bool ok = rc == 0;
    if (ok) {
        std::FILE* file = std::fopen(output.c_str(), "wb");
        // Success requires the whole buffer to be written and fclose to succeed, so a full disk or
        // a failed flush counts as failure.
        ok = file && std::fwrite(jpeg, 1, size, file) == size;
        if (file)
            ok = std::fclose(file) == 0 && ok;
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

bool FloorPng(const std::string& input, const std::string& output) {
    std::FILE* file = std::fopen(input.c_str(), "rb");
    if (!file)
        return false;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, file);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    // The decoded size for RGB8 is width * height * 3, for example 36,000,000 bytes for 4000 x
    // 3000.
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) == 0;
    // If the header could not be read, the buffer stays empty and the && below skips decoding.
    std::vector<std::uint8_t> pixels(ok ? size : 0);
    ok = ok && spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGB8, 0) == 0;
    spng_ctx_free(ctx);
    std::fclose(file);
    return ok && Encode(pixels.data(), int(ihdr.width), int(ihdr.height), output);
}

// The TIFF opened for reading, with its size; nullptr when it cannot be opened.
TIFF* OpenTiff(const std::string& input, std::uint32_t& width, std::uint32_t& height) {
    // When the file cannot be opened, width and height are left untouched; callers start them at
    // 0.
    TIFF* tif = TIFFOpen(input.c_str(), "r");
    if (tif) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    }
    return tif;
}

bool FloorTiff(const std::string& input, const std::string& output) {
    std::uint32_t width = 0, height = 0;
    TIFF* tif = OpenTiff(input, width, height);
    if (!tif)
        return false;
    // The buffer holds one page of packed 8-bit RGB. Only the first directory's strips are read,
    // so a multi-page file converts its first page.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    std::size_t offset = 0;
    bool ok = true;
    // Strips are decoded one after another into the remaining room, and offset grows by the bytes
    // each strip gave. For example, 3000 rows in 16-row strips make 188 strips, the last holding 8
    // rows.
    for (tstrip_t s = 0; s < strips && ok; ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, pixels.data() + offset, tmsize_t(pixels.size() - offset));
        ok = got >= 0;
        // A negative result stops the loop; clamping it to 0 keeps offset from going backwards.
        offset += std::size_t(std::max<tmsize_t>(got, 0));
    }
    TIFFClose(tif);
    return ok && Encode(pixels.data(), int(width), int(height), output);
}

// A bilevel TIFF (0 is white) read row by row and expanded to 8-bit gray.
bool FloorFax(const std::string& input, const std::string& output) {
    std::uint32_t width = 0, height = 0;
    TIFF* tif = OpenTiff(input, width, height);
    if (!tif)
        return false;
    // One packed bilevel row, for example 2500 bytes for a width of 20000.
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
    // The gray picture takes one byte per pixel: 400,000,000 bytes at 20000 x 20000.
    std::vector<std::uint8_t> gray(std::size_t(width) * height);
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        // Rows are read in increasing order, as a single compressed strip requires.
        // TIFFReadScanline returns 1 on success.
        ok = TIFFReadScanline(tif, row.data(), y, 0) == 1;
        std::uint8_t* out = gray.data() + std::size_t(y) * width;
        for (std::uint32_t x = 0; x < width; ++x)
            out[x] = row[x / 8] & (0x80 >> (x % 8)) ? 0 : 255;
    }
    TIFFClose(tif);
    return ok && Encode(gray.data(), int(width), int(height), output, 1);
}

bool FloorRaw(const std::string& input, const std::string& output) {
    LibRaw raw;
    // Camera white balance, output_color 1 (sRGB) and 8 bits per sample give an 8-bit RGB memory
    // image that Encode can take directly.
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_color = 1;
    raw.imgdata.params.output_bps = 8;
    if (raw.open_file(input.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
        raw.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int code = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&code);
    if (!image)
        return false;
    // recycle releases LibRaw's processing buffers, so they are not held during encoding. The
    // memory image is a separate allocation, freed with dcraw_clear_mem.
    raw.recycle();
    const bool ok = Encode(image->data, image->width, image->height, output);
    LibRaw::dcraw_clear_mem(image);
    return ok;
}

// ---------------------------------------------------------------- measuring

struct Sample {
    double seconds = 0;
    long maxRssKb = 0;
    // False by default, so the empty Sample returned when pipe fails counts as a failure.
    bool ok = false;
};

// Sent as raw bytes through a pipe between forks of the same program, so both sides share one
// layout.
struct Report {
    double seconds;
    long maxRssKb;
    int ok;
};

double Now() {
    // Steady clock seconds: monotonic, so differences are never distorted by clock changes.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `work` in a fresh child process and reports what it measured through a pipe.
template <typename Work>
Sample InChild(Work work) {
    // Each measurement runs in a fresh child, so its peak RSS reflects only this job and not
    // earlier runs in the parent.
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Report report = work();
        (void)!write(fds[1], &report, sizeof report);
        // _exit leaves the parent's copied state alone: no atexit handlers run and no stdio
        // buffers are flushed.
        _exit(0);
    }
    close(fds[1]);
    Report report{};
    // If the child dies before writing, the read comes back short, `got` is false and the sample
    // counts as failed.
    const bool got = read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {report.seconds, report.maxRssKb, got && report.ok};
}

// Wall time of a spawned command, and the peak RSS of it and its children. `setting` is an
// environment variable "NAME=VALUE" for the command, if any.
Sample Spawn(const std::vector<std::string>& command, const char* setting = nullptr) {
    // The intermediate process from InChild forks the command, so RUSAGE_CHILDREN there covers
    // only the command and what it waited for; ru_maxrss reports the largest of them.
    return InChild([&] {
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // The start time is taken before fork, so the wall time includes process creation and
        // exec.
        const double start = Now();
        const pid_t child = fork();
        if (child == 0) {
            // The tool's output is discarded so that printing costs nothing extra.
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // The setting is added only in the spawned child's environment, so later commands
            // never see it.
            if (setting)
                putenv(const_cast<char*>(setting));
            execvp(argv[0], argv.data());
            // Exit code 127 marks a failed exec, which the check below reports as not ok.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const double seconds = Now() - start;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        // Success requires a normal exit with status 0; a crash or nonzero exit counts as a
        // failure.
        return Report{seconds, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
    });
}

// The in-process floor: decode and encode timed inside one process.
Sample Floor(const std::string& kind, const std::string& input, const std::string& output) {
    return InChild([&] {
        // Timing starts inside the child after fork, so no process start is included.
        const double start = Now();
        // Any other kind, such as "tiff", goes to FloorTiff.
        const bool ok = kind == "png"   ? FloorPng(input, output)
                        : kind == "raw" ? FloorRaw(input, output)
                        : kind == "fax" ? FloorFax(input, output)
                                        : FloorTiff(input, output);
        const double seconds = Now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return Report{seconds, usage.ru_maxrss, ok};
    });
}

double Median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For an even count, the two middle values are averaged: {1, 2, 3, 4} gives 2.5. An empty list
    // gives NAN, which Table checks for the libvips column.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Group {
    std::string title;
    std::string kind;  // png, tiff, raw
    std::vector<std::string> files;
    // Repeats over all files; megapixels is per file and feeds the MP/s column.
    int runs;
    double megapixels;
};

void Table(const fs::path& dir, const std::string& tool, const std::string& nef) {
    const char* magickEnv = std::getenv("MAGICK_CONVERT");
    // MAGICK_CONVERT overrides the command. Otherwise /usr/bin/convert is used if it exists, else
    // `convert` is looked up on PATH by execvp.
    const std::string magick = magickEnv ? magickEnv : fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
    const fs::path out = dir / "out";
    fs::create_directories(out);

    auto list = [&](const char* sub) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir / sub))
            if (entry.path().extension() == ".png" || entry.path().extension() == ".tif")
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    std::vector<Group> groups = {
        {"PNG 12 MP (20 files)", "png", list("png12"), 1, 12.0},
        {"PNG 100 MP", "png", list("png100"), 3, 100.0},
        {"PNG 100 MP smooth, Paeth-filtered", "png", list("png100smooth"), 3, 100.0},
        {"TIFF LZW 12 MP (6 files)", "tiff", list("tiff12"), 1, 12.0},
        {"TIFF multi-page, 3 x 12 MP, first page (4 files)", "tiff", list("tiffpages"), 1, 12.0},
        {"TIFF LZW 100 MP, 16-row strips", "tiff", list("tiff100"), 3, 100.0},
        {"TIFF Group 4 fax 20000 x 20000, one strip", "fax", list("fax400"), 3, 400.0},
    };
    if (!nef.empty() && fs::exists(nef)) {
        LibRaw raw;
        double mp = 0;
        if (raw.open_file(nef.c_str()) == LIBRAW_SUCCESS)
            mp = raw.imgdata.sizes.iwidth * double(raw.imgdata.sizes.iheight) / 1e6;
        groups.push_back({"NEF (real camera file)", "raw", {nef}, 7, mp});
    }

    // The floor decodes with libspng; the tool's own row is its default PNG reader, the last row the
    // tool with the libspng path forced on.
    const std::vector<std::string> names = {"floor (in-process)", "pictavor-converter", "ImageMagick convert",
                                            "libvips vips copy", "pictavor-converter, libspng path"};
    constexpr std::size_t kVips = 3;
    std::printf("| input | contender | median ms/file | MP/s | peak RSS MB | time / floor | time / libvips |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (const Group& group : groups) {
        std::vector<std::vector<double>> times(names.size());
        std::vector<long> rss(names.size(), 0);
        std::vector<int> failures(names.size(), 0);
        // `turn` grows by one per file and rotates which contender goes first. With 5 contenders,
        // file 0 runs 0..4 and file 1 runs 1, 2, 3, 4, 0.
        int turn = 0;
        for (int run = 0; run < group.runs; ++run) {
            for (const std::string& file : group.files) {
                for (std::size_t k = 0; k < names.size(); ++k) {
                    const std::size_t c = (k + turn) % names.size();
                    const std::string output = (out / ("result" + std::to_string(c) + ".jpg")).string();
                    Sample sample;
                    if (c == 0) {
                        sample = Floor(group.kind, file, output);
                    } else if (c == 1) {
                        sample = Spawn({tool, "-q", std::to_string(kQuality), "-out", "jpeg", "-o", output, file});
                    } else if (c == 4) {
                        if (group.kind != "png")
                            continue;
                        sample = Spawn({tool, "-q", std::to_string(kQuality), "-out", "jpeg", "-o", output, file},
                                       "PICTAVOR_PNG_READER=libspng");
                    } else if (group.kind == "raw") {
                        continue;  // neither reads camera raw files here
                    } else if (c == 2) {
                        sample = Spawn({magick, file + "[0]", "-quality", std::to_string(kQuality), output});
                    } else {
                        sample = Spawn({"vips", "copy", file, output + "[Q=" + std::to_string(kQuality) + "]"});
                    }
                    // Each output is deleted right away, so the disk never holds more than one
                    // result at a time.
                    fs::remove(output);
                    // A failed run is counted but its time and RSS are left out of the medians.
                    if (!sample.ok) {
                        ++failures[c];
                        continue;
                    }
                    times[c].push_back(sample.seconds);
                    rss[c] = std::max(rss[c], sample.maxRssKb);
                }
                ++turn;
            }
        }
        const double floorTime = Median(times[0]);
        const double vipsTime = Median(times[kVips]);
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (times[c].empty()) {
                // Contender 4 stays silent outside PNG groups. Other empty rows show "failed" when
                // attempts failed, or "n/a" when none ran, as for ImageMagick and libvips on raw
                // files.
                if (c != 4 || group.kind == "png")
                    std::printf("| %s | %s | %s | | | | |\n", group.title.c_str(), names[c].c_str(),
                                failures[c] ? "failed" : "n/a");
                continue;
            }
            const double t = Median(times[c]);
            char versusVips[32] = "";
            if (!std::isnan(vipsTime))
                std::snprintf(versusVips, sizeof versusVips, "%.2fx", t / vipsTime);
            std::printf("| %s | %s | %.0f | %.1f | %.1f | %.2fx | %s |%s\n", group.title.c_str(), names[c].c_str(),
                        t * 1e3, group.megapixels / t, rss[c] / 1024.0, t / floorTime, versusVips,
                        failures[c] ? (" (" + std::to_string(failures[c]) + " failed)").c_str() : "");
        }
        // Output is flushed after each group so rows appear while the run goes on, even through a
        // pipe.
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "generate") {
        Generate(args[1]);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "table") {
        // The NEF path is optional; an empty string makes Table skip the raw group.
        Table(args[1], args[2], args.size() > 3 ? args[3] : std::string());
        return 0;
    }
    std::fprintf(stderr, "usage: converter_measure generate DIR | table DIR TOOL [NEF]\n");
    // Exit code 2 marks a usage error, separate from the success code 0.
    return 2;
}
