/*
 * Converts one input into a JPEG. Run checks the paths, opens the requested page through formats,
 * sizes the output after orientation and opens the JPEG sink with the EXIF built by ExifFor. A
 * decoder thread fills a RowPipe ring with display-order rows, either directly or through
 * Produce's orienter, while the calling thread moves rows from the ring into the sink. Failures
 * from either side are gathered after the decoder thread is joined and thrown as one image::Error.
 * The sink is committed only when neither side failed. PageCount and DecodeRows reuse the input
 * check and the producing path without a sink.
 */
#include "convert.h"

#include "formats.h"
#include "imaging/jpeg_file.h"
#include "metadata.h"
#include "pixel_policy.h"
#include "row_pipe.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <thread>

namespace convert {
namespace {

// Refuses inputs that are not regular files.
struct stat CheckInput(const std::string& input) {
    struct stat in {};
    // stat follows symbolic links, so a link to a regular file passes, and a missing file reports
    // the system's reason.
    if (stat(input.c_str(), &in) != 0)
        throw image::Error(std::string("cannot open it: ") + std::strerror(errno));
    if (!S_ISREG(in.st_mode))
        throw image::Error("it is not a regular file");
    return in;
}

// Refuses what CheckInput refuses, and outputs that would replace the input itself.
void CheckPaths(const Job& job) {
    const struct stat in = CheckInput(job.input);
    struct stat out {};
    // Comparing device and inode catches the input reached under another name or through a hard
    // link; an output that does not exist yet passes.
    if (stat(job.output.c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        throw image::Error("the result " + job.output + " would replace the input itself");
}

// Runs the source through the policy in the calling thread, handing display-order rows on.
void Produce(image::Source& source, const image::Limits& limits, int channels, const image::RowCallback& next) {
    const image::Header& header = source.header();
    policy::Orienter orienter(header.width, header.height, channels, header.orientation, limits, next);
    // One row of width times channels bytes is reused for every source row: each is converted into
    // it and then pushed, and Push's return value tells the reader whether to go on.
    std::vector<std::uint8_t> converted(std::size_t(header.width) * channels);
    source.ReadRows([&](const std::uint8_t* row) {
        policy::ConvertRow(header.layout, channels, row, converted.data(), header.width);
        return orienter.Push(converted.data());
    });
    orienter.Finish();
}

// The EXIF payload for the JPEG; metadata never fails a conversion, so a failure here only
// leaves it out.
std::vector<std::uint8_t> ExifFor(const Job& job, const image::Header& header, std::uint32_t width,
                                  std::uint32_t height) {
    metadata::Target target;
    target.width = width;
    target.height = height;
    // The colour-space tag is claimed only when the JPEG carries no ICC profile and the source is
    // not CMYK.
    target.colourSpaceHolds = header.icc.empty() && header.layout != image::Layout::Cmyk8 &&
                              header.layout != image::Layout::Cmyk16;
    // The notes start with those the reader already collected; the copy leaves the header
    // unchanged.
    std::vector<std::string> notes = header.metadata.notes;
    std::vector<std::uint8_t> app1;
    try {
        app1 = metadata::App1(header.metadata, target, notes);
    } catch (const std::exception& error) {
        // Any exception from building the EXIF becomes a note, and the JPEG is written without
        // EXIF.
        notes.push_back(std::string("the EXIF is left out: ") + error.what());
    }
    if (job.note)
        for (const std::string& note : notes)
            job.note(note);
    return app1;
}

}  // namespace

Decoded DecodeRows(image::Source& source, const image::Limits& limits, const image::RowCallback& consume) {
    const image::Header& header = source.header();
    Decoded decoded;
    decoded.channels = policy::OutputChannels(header);
    policy::OrientedSize(header.width, header.height, header.orientation, decoded.width, decoded.height);
    Produce(source, limits, decoded.channels, consume);
    return decoded;
}

int PageCount(const Job& job) {
    CheckInput(job.input);
    return formats::PageCount(job.input, job.limits);
}

void Run(const Job& job) {
    CheckPaths(job);
    auto source = formats::OpenPage(job.input, job.limits, job.page);
    const image::Header& header = source->header();
    const int channels = policy::OutputChannels(header);
    std::uint32_t width = 0, height = 0;
    policy::OrientedSize(header.width, header.height, header.orientation, width, height);
    // The static empty vector lets the reference below bind either to the header's profile or to
    // no profile, without copying either.
    static const std::vector<std::uint8_t> kNoProfile;
    // A profile whose colour space does not fit the output channel count is dropped rather than
    // written.
    const auto& icc = policy::ProfileFits(header.icc, channels) ? header.icc : kNoProfile;

    imaging::JpegFile sink(job.output, width, height, channels == 1 ? imaging::JpegInput::Gray8 : imaging::JpegInput::Rgb8,
                           job.quality, icc, /*removeOnTermination=*/true,
                           ExifFor(job, header, width, height));
    const std::size_t rowBytes = std::size_t(width) * channels;
    // The ring lets the decoder run ahead of the encoder by at most CapacityFor(rowBytes) rows.
    rows::RowPipe ring(rowBytes, rows::CapacityFor(rowBytes));

    std::thread decoder([&] {
        try {
            std::uint32_t written = 0;
            if (header.orientation == 1) {
                // Upright rows go straight from the decoder's row into the ring; rows that need
                // no conversion are decoded right into it where the reader can.
                const bool asIs = (header.layout == image::Layout::Rgb8 && channels == 3) ||
                                  (header.layout == image::Layout::Gray8 && channels == 1);
                // The target returns nullptr once height rows are written, so the reader stops
                // asking for slots.
                if (asIs)
                    source->SetRowTarget([&]() -> std::uint8_t* { return written < height ? ring.BeginWrite() : nullptr; });
                source->ReadRows([&](const std::uint8_t* row) {
                    // Rows beyond the expected height are swallowed with true, so the reader can
                    // go on to the end of its data and its checks there.
                    if (written == height)
                        return true;
                    std::uint8_t* slot = ring.BeginWrite();
                    // When BeginWrite gives no slot, returning false stops the reader.
                    if (!slot)
                        return false;
                    // When the reader decoded straight into the slot, row equals slot and the row
                    // is already in output form, so it is neither converted nor copied.
                    if (row != slot)
                        policy::ConvertRow(header.layout, channels, row, slot, header.width);
                    ring.EndWrite();
                    ++written;
                    return true;
                });
            } else {
                Produce(*source, job.limits, channels, [&](const std::uint8_t* row) {
                    if (written == height)
                        return true;
                    std::uint8_t* slot = ring.BeginWrite();
                    if (!slot)
                        return false;
                    std::memcpy(slot, row, rowBytes);
                    ring.EndWrite();
                    ++written;
                    return true;
                });
            }
            // A reader that stopped short of height rows without throwing is still a failure for
            // the encoding side.
            if (written < height)
                ring.Fail("the image data ends early");
            else
                ring.Finish();
        } catch (const image::Error& error) {
            ring.Fail(error.what());
        } catch (const std::bad_alloc&) {
            ring.Fail("out of memory");
        } catch (const std::exception& error) {
            ring.Fail(error.what());
        }
    });

    std::string failure;
    try {
        // The reading side takes exactly height rows; a null row means the decoder failed or
        // finished early.
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = ring.BeginRead();
            if (!row) {
                failure = ring.failed() ? ring.reason() : "the image data ends early";
                break;
            }
            sink.WriteRow(row);
            ring.EndRead();
        }
    } catch (const image::Error& error) {
        failure = error.what();
    } catch (const imaging::JpegError& error) {
        failure = error.what();
    }
    // With every row read, the decoder may still find a fault after the last row (a checksum
    // at the end of the data): wait for it instead of cancelling, so that the fault counts.
    if (!failure.empty())
        ring.Cancel();
    // The thread is joined before anything is thrown, because it captures the ring, source and
    // sink by reference.
    decoder.join();
    // A decoder fault found after the last row, such as a PNG checksum, surfaces here even though
    // every row was encoded.
    if (failure.empty() && ring.failed())
        failure = ring.reason();
    if (!failure.empty())
        throw image::Error(failure);
    // Reached only when there is no failure from either side.
    sink.Commit();
}

}  // namespace convert
