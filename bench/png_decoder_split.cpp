// Where the converter's PNG decoding time goes, in one process, with the files in the page cache.
// Times are the CPU time of the measuring thread (user and system), so other work on the machine
// does not inflate them; everything measured runs in this one thread. For each file: the libspng path and our reader, each reading every row into a consumer that
// keeps nothing; and apart from the reader, ISA-L's inflate of the IDAT stream, the unfiltering
// of its scanlines and the CRC-32 of every chunk. What is left of the reader's time is reading the
// file, walking the chunks and handing the rows over (conversion into the row layout, copies).
// Medians of 5 runs. Run by converter_bench.sh.
//
//   png_decoder_split FILE...

#include "formats.h"
#include "png_chunks.h"
#include "png_reader.h"
#include "png_rows.h"
#include "png_unfilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <time.h>

namespace {

// The calling thread's CPU time.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Parsed {
    std::vector<std::uint8_t> file;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;  // offset of the type, bytes of type + data
    std::vector<std::uint8_t> stream;                         // the IDAT data joined
    pngrows::Description png;
    std::uint32_t height = 0;
};

bool Parse(const std::string& path, Parsed& parsed) {
    std::ifstream in(path, std::ios::binary);
    parsed.file.assign(std::istreambuf_iterator<char>(in), {});
    const auto& f = parsed.file;
    for (std::size_t at = 8; at + 12 <= f.size();) {
        const std::uint32_t length = pngchunks::Big32(&f[at]);
        if (at + 12 + length > f.size())
            return false;
        parsed.chunks.push_back({at + 4, std::size_t(length) + 4});
        const char* type = reinterpret_cast<const char*>(&f[at + 4]);
        if (std::memcmp(type, "IHDR", 4) == 0) {
            parsed.png.width = pngchunks::Big32(&f[at + 8]);
            parsed.height = pngchunks::Big32(&f[at + 12]);
            parsed.png.depth = f[at + 16];
            parsed.png.colorType = f[at + 17];
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            parsed.stream.insert(parsed.stream.end(), f.begin() + long(at + 8), f.begin() + long(at + 8 + length));
        }
        at += 12 + length;
    }
    return parsed.stream.size() > 6;
}

double Crc(const Parsed& parsed) {
    const auto start = Clock::now();
    std::uint32_t all = 0;
    for (const auto& [offset, bytes] : parsed.chunks)
        all ^= crc32_gzip_refl(0, parsed.file.data() + offset, bytes);
    const double seconds = Seconds(Clock::now() - start);
    if (all == 0x12345678)
        std::puts("");  // keeps the work from being optimised away
    return seconds;
}

// Inflates the stream scanline window by window as the reader does; returns inflate and
// unfilter seconds.
std::pair<double, double> InflateAndUnfilter(const Parsed& parsed) {
    const std::size_t line = pngrows::ScanlineBytes(parsed.png), stride = line + 1;
    const unsigned distance = pngrows::FilterDistance(parsed.png);
    std::vector<std::uint8_t> window(std::max<std::size_t>(1, (std::size_t(256) << 10) / stride) * stride);
    std::vector<std::uint8_t> above(line, 0);
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
    state->next_in = const_cast<std::uint8_t*>(parsed.stream.data() + 2);
    state->avail_in = std::uint32_t(parsed.stream.size() - 2);
    Clock::duration inflating{}, unfiltering{};
    std::uint64_t left = std::uint64_t(parsed.height) * stride;
    while (left > 0) {
        state->next_out = window.data();
        state->avail_out = std::uint32_t(std::min<std::uint64_t>(window.size(), left));
        const std::uint32_t room = state->avail_out;
        auto start = Clock::now();
        if (isal_inflate(state.get()) < 0 || state->avail_out == room)
            break;
        inflating += Clock::now() - start;
        const std::size_t got = room - state->avail_out;
        left -= got;
        start = Clock::now();
        pngunfilter::ClearUpperVectorHalves();
        // Two rows at a time where they can be, as the reader does.
        for (std::size_t at = 0; at + stride <= got;) {
            const std::uint8_t* prev = at == 0 ? above.data() : &window[at + 1 - stride];
            if (at + 2 * stride <= got) {
                pngunfilter::UnfilterPair(window[at], &window[at + 1], prev, window[at + stride],
                                          &window[at + stride + 1], line, distance);
                at += 2 * stride;
            } else {
                pngunfilter::Unfilter(window[at], &window[at + 1], prev, line, distance);
                at += stride;
            }
        }
        std::memcpy(above.data(), &window[got - line], line);
        unfiltering += Clock::now() - start;
    }
    return {Seconds(inflating), Seconds(unfiltering)};
}

double ReadAllRows(const std::function<std::unique_ptr<image::Source>()>& open) {
    const auto start = Clock::now();
    auto source = open();
    source->ReadRows([](const std::uint8_t*) { return true; });
    return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_decoder_split FILE...\n");
        return 2;
    }
    std::printf("| file (CPU ms) | libspng path | our reader | inflate | unfilter | CRC | rest |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        Parsed parsed;
        if (!Parse(path, parsed)) {
            std::fprintf(stderr, "png_decoder_split: cannot parse %s\n", path.c_str());
            return 1;
        }
        const image::Limits limits;
        // Timed through our reader alone, so a file it leaves to libspng cannot pass for its time.
        if (!pngreader::Open(path, limits)) {
            std::fprintf(stderr, "png_decoder_split: our reader does not take %s\n", path.c_str());
            return 1;
        }
        std::vector<double> spng, ours, inflate, unfilter, crc;
        try {
            for (int run = 0; run < 5; ++run) {
                spng.push_back(ReadAllRows([&] { return formats::OpenPngLibspng(path, limits); }));
                ours.push_back(ReadAllRows([&] { return pngreader::Open(path, limits); }));
                const auto [inflating, unfiltering] = InflateAndUnfilter(parsed);
                inflate.push_back(inflating);
                unfilter.push_back(unfiltering);
                crc.push_back(Crc(parsed));
            }
        } catch (const image::Error& error) {
            std::fprintf(stderr, "png_decoder_split: %s: %s\n", path.c_str(), error.what());
            return 1;
        }
        const double reader = Median(ours), parts = Median(inflate) + Median(unfilter) + Median(crc);
        std::printf("| %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f |\n", path.substr(path.rfind('/') + 1).c_str(),
                    Median(spng) * 1e3, reader * 1e3, Median(inflate) * 1e3, Median(unfilter) * 1e3,
                    Median(crc) * 1e3, (reader - parts) * 1e3);
        std::fflush(stdout);
    }
    return 0;
}
