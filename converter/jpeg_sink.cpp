/*
 * Encodes rows into a JPEG with libjpeg through its own destination, which gathers output in a 1
 * MB buffer and writes each full buffer to a temporary file next to the target. Commit finishes
 * the encoder, closes the file and renames it over the target. Each libjpeg call runs inside a
 * setjmp wrapper: the error handler copies libjpeg's message into the shared State and jumps back,
 * so the public methods can throw image::Error. A global record of the temporary name changes only
 * while termination signals are blocked, so the signal handler can unlink the file before exiting.
 * Calls go constructor, then WriteRow per row, then Commit; the destructor discards anything not
 * committed.
 */
#include "jpeg_sink.h"

#include "image.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

namespace jpegsink {
namespace {

// The coefficient budget for optimised Huffman tables: 96 << 20 = 100,663,296 bytes.
constexpr std::uint64_t kOptimiseLimitBytes = std::uint64_t(96) << 20;
constexpr std::size_t kOutputChunk = std::size_t(1) << 20;

// The temporary file a termination signal has to remove. Written before the handlers can see
// it and cleared after the rename; the handler only reads it.
char g_pendingTemp[4096];
volatile std::sig_atomic_t g_pendingSet = 0;

// Uses only unlink and _exit, which are async-signal-safe. The exit status follows the shell
// convention, so SIGTERM (15) gives 143.
extern "C" void RemovePendingAndExit(int signal) {
    if (g_pendingSet)
        unlink(g_pendingTemp);
    _exit(128 + signal);
}

// Replaces the handlers for the four signals each time a JpegFile is made. A signal that arrives
// while no file is pending still ends the process the same way.
void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

void SetPending(const std::string& path) {
    // The flag is cleared before the name is rewritten, so a handler never takes a half-written
    // name as pending.
    g_pendingSet = 0;
    std::snprintf(g_pendingTemp, sizeof g_pendingTemp, "%s", path.c_str());
    // A path of 4096 bytes or more would be cut short by snprintf, so it is not recorded and a
    // truncated name is never unlinked.
    g_pendingSet = path.size() < sizeof g_pendingTemp;
}

void ClearPending() { g_pendingSet = 0; }

// Holds back the termination signals while the temporary file and its record change together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        // Blocks the signals for this thread only. The earlier mask is saved so the destructor
        // restores it exactly; a signal held meanwhile is delivered then.
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// "a/b.jpg" gives "a", "b.jpg" gives "." and "/b.jpg" gives "/".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Held behind a unique_ptr so its address stays fixed while libjpeg reaches it through client_data
// and the destination manager points into it.
struct JpegFile::State {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    int writeErrno = 0;
    int fd = -1;
    bool committed = false;
    std::string target;
    std::string temp;
    std::vector<std::uint8_t> buffer;
};

namespace {

using State = JpegFile::State;

State* StateOf(j_common_ptr cinfo) { return static_cast<State*>(cinfo->client_data); }

// error_exit must not return. The message is formatted first, then control jumps back to the
// setjmp of whichever wrapper is running.
extern "C" void OnError(j_common_ptr cinfo) {
    State* state = StateOf(cinfo);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings and trace messages are dropped.
extern "C" void OnMessage(j_common_ptr, int) {}

// Retries after EINTR and after short writes. A failure keeps errno so Failure can name the system
// error instead of libjpeg's generic one.
bool WriteAll(State* state, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(state->fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            state->writeErrno = errno;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

extern "C" void InitDestination(j_compress_ptr cinfo) {
    State* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->dest->next_output_byte = state->buffer.data();
    cinfo->dest->free_in_buffer = state->buffer.size();
}

// libjpeg calls this only when the whole buffer is full, so the whole buffer is written. ERREXIT
// ends in OnError's longjmp.
extern "C" boolean EmptyBuffer(j_compress_ptr cinfo) {
    State* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (!WriteAll(state, state->buffer.data(), state->buffer.size()))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    cinfo->dest->next_output_byte = state->buffer.data();
    cinfo->dest->free_in_buffer = state->buffer.size();
    return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
    State* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    // Called by jpeg_finish_compress; only the part of the buffer that was filled is written.
    const std::size_t used = state->buffer.size() - cinfo->dest->free_in_buffer;
    if (!WriteAll(state, state->buffer.data(), used))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

std::string Failure(const State& state) {
    // A failed write also raises libjpeg's file-write error, so the recorded errno takes
    // precedence because it says more.
    if (state.writeErrno != 0)
        return "cannot write " + state.temp + ": " + std::strerror(state.writeErrno);
    return std::string("JPEG encoder: ") + state.message;
}

// The libjpeg calls run between a setjmp and its longjmp; no C++ object lives in these frames.
bool StartCompress(State* state, std::uint32_t width, std::uint32_t height, int channels, int quality,
                   const std::uint8_t* icc, std::size_t iccSize) {
    // setjmp returns nonzero only when OnError jumps back here.
    if (setjmp(state->jump))
        return false;
    jpeg_create_compress(&state->cinfo);
    state->cinfo.client_data = state;
    state->cinfo.dest = &state->destination;
    state->cinfo.image_width = width;
    state->cinfo.image_height = height;
    state->cinfo.input_components = channels;
    state->cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&state->cinfo);
    jpeg_set_quality(&state->cinfo, quality, TRUE);
    if (channels == 3) {
        // Luma sampled at twice the chroma resolution in both directions gives 4:2:0, for example
        // at quality 85. A factor of 1 from 90 up gives 4:4:4.
        const int factor = quality < 90 ? 2 : 1;
        state->cinfo.comp_info[0].h_samp_factor = factor;
        state->cinfo.comp_info[0].v_samp_factor = factor;
    }
    state->cinfo.optimize_coding = UsesOptimisedTables(width, height, channels, quality) ? TRUE : FALSE;
    jpeg_start_compress(&state->cinfo, TRUE);
    if (iccSize > 0)
        jpeg_write_icc_profile(&state->cinfo, icc, unsigned(iccSize));
    return true;
}

bool WriteScanline(State* state, const std::uint8_t* row) {
    if (setjmp(state->jump))
        return false;
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
    jpeg_write_scanlines(&state->cinfo, rows, 1);
    return true;
}

bool FinishCompress(State* state) {
    if (setjmp(state->jump))
        return false;
    jpeg_finish_compress(&state->cinfo);
    return true;
}

}  // namespace

// 4000x3000 RGB at quality 85 gives luma 24,000,000 and 36,000,000 bytes in all, within the limit,
// so optimised tables are used. 8000x6000 at 95 gives 288,000,000 bytes, so the standard tables
// are used.
bool UsesOptimisedTables(std::uint32_t width, std::uint32_t height, int channels, int quality) {
    // Two bytes per DCT coefficient; 4:2:0 chroma adds half the luma again, 4:4:4 twice.
    const std::uint64_t luma = std::uint64_t(width) * height * 2;
    const std::uint64_t bytes = channels == 1 ? luma : quality < 90 ? luma + luma / 2 : luma * 3;
    return bytes <= kOptimiseLimitBytes;
}

JpegFile::JpegFile(const std::string& target, std::uint32_t width, std::uint32_t height, int channels, int quality,
                   const std::vector<std::uint8_t>& icc)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target;
    s.buffer.resize(kOutputChunk);
    s.cinfo.err = jpeg_std_error(&s.errorManager);
    s.errorManager.error_exit = OnError;
    s.errorManager.emit_message = OnMessage;
    s.cinfo.client_data = &s;
    s.destination.init_destination = InitDestination;
    s.destination.empty_output_buffer = EmptyBuffer;
    s.destination.term_destination = TermDestination;

    InstallSignalCleanup();
    // The hidden name in the target's own folder keeps the later rename on one filesystem;
    // mkostemp replaces the XXXXXX.
    std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    {
        // With the signals held, none can arrive between the file's creation and its record, which
        // would leave the file behind.
        SignalsHeld held;
        s.fd = mkostemp(name.data(), O_CLOEXEC);
        if (s.fd >= 0) {
            s.temp = name.data();
            SetPending(s.temp);
        }
    }
    if (s.fd < 0)
        throw image::Error("cannot create a file in " + FolderOf(target) + ": " + std::strerror(errno));
    // The umask can only be read by setting it, so it is put back at once. mkostemp creates the
    // file as 0600; with umask 022 this gives 0644, like any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(s.fd, 0666 & ~mask);

    if (!StartCompress(&s, width, height, channels, quality, icc.data(), icc.size())) {
        // The message is taken before Discard destroys the encoder and removes the file.
        const std::string failure = Failure(s);
        Discard();
        throw image::Error(failure);
    }
}

JpegFile::~JpegFile() { Discard(); }

void JpegFile::Discard() {
    State& s = *state_;
    jpeg_destroy_compress(&s.cinfo);  // also safe on a never, partly or already destroyed encoder
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    // After a commit the temporary name no longer exists, and unlinking it could remove an
    // unrelated file created there since.
    if (!s.committed && !s.temp.empty()) {
        SignalsHeld held;
        unlink(s.temp.c_str());
        ClearPending();
        s.temp.clear();
    }
}

void JpegFile::WriteRow(const std::uint8_t* row) {
    if (!WriteScanline(state_.get(), row))
        throw image::Error(Failure(*state_));
}

void JpegFile::Commit() {
    State& s = *state_;
    if (!FinishCompress(&s))
        throw image::Error(Failure(s));
    const int fd = s.fd;
    // The descriptor is forgotten before close, so Discard never closes it twice, even when close
    // fails.
    s.fd = -1;
    // A failed close can report a write error that was delayed until then, so it is treated as
    // one.
    if (close(fd) != 0) {
        s.writeErrno = errno;
        throw image::Error(Failure(s));
    }
    SignalsHeld held;
    // When the rename fails, committed stays false, so the destructor removes the temporary file
    // and the target is left as it was.
    if (rename(s.temp.c_str(), s.target.c_str()) != 0)
        throw image::Error("cannot put the result in place as " + s.target + ": " + std::strerror(errno));
    s.committed = true;
    ClearPending();
}

}  // namespace jpegsink
