/*
 * Encodes a JPEG with libjpeg into a temporary file in the target's folder and renames it over the
 * target on Commit. All encoder, file and error state lives in one State that the libjpeg
 * callbacks reach through client_data. The error callback longjmps back into small wrappers that
 * turn the failure into a false return, which the callers rethrow as JpegError. Output passes
 * through a 1 MiB buffer flushed with write(). Callers construct the object, call WriteRow once
 * per row in order, then call Commit. With removeOnTermination, signal handlers and a fixed global
 * record let an interrupt remove the temporary file as well.
 */
#include "imaging/jpeg_file.h"

#include "imaging/program_mark.h"
#include "imaging/temp_file.h"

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

namespace imaging {
namespace {

constexpr std::uint64_t kOptimiseLimitBytes = std::uint64_t(96) << 20;
constexpr std::size_t kOutputChunk = std::size_t(1) << 20;

// The temporary file a termination signal has to remove (only with removeOnTermination): its
// name in the folder open as g_pendingFolder. A signal handler can reach nothing else: written
// before the handlers can see it and cleared after the rename; the handler only reads it.
char g_pendingTemp[256];
volatile std::sig_atomic_t g_pendingFolder = -1;
volatile std::sig_atomic_t g_pendingSet = 0;

// Only unlinkat and _exit are called, both usable in a signal handler; _exit skips destructors and
// atexit handlers, and 128 + signal is the usual exit status for death by a signal.
extern "C" void RemovePendingAndExit(int signal) {
    if (g_pendingSet)
        unlinkat(g_pendingFolder, g_pendingTemp, 0);
    _exit(128 + signal);
}

void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

void SetPending(int folder, const std::string& name) {
    // The flag is cleared first so a handler running mid-update never pairs a half-copied name
    // with a set flag; it is set again only if snprintf did not truncate, so a 300-character name
    // leaves no record.
    g_pendingSet = 0;
    std::snprintf(g_pendingTemp, sizeof g_pendingTemp, "%s", name.c_str());
    g_pendingFolder = folder;
    g_pendingSet = name.size() < sizeof g_pendingTemp;
}

void ClearPending() { g_pendingSet = 0; }

// Holds back the termination signals while the temporary file and its record change together.
class SignalsHeld {
public:
    explicit SignalsHeld(bool hold) : hold_(hold) {
        if (!hold_)
            return;
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        // The previous mask is saved so the destructor restores it exactly, leaving blocked any
        // signals the caller already held.
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() {
        if (hold_)
            pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    bool hold_;
    sigset_t previous_;
};

// Example: "/a/b.jpg" gives "/a", "/b.jpg" gives "/", and "b.jpg" gives ".", so open() receives a
// folder even for a bare name.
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

// A replaced file keeps its permissions; a new one gets those of any new file (0666 less the
// umask).
mode_t ModeFor(const std::string& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; with umask
    // 022 a new file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

J_COLOR_SPACE ColourSpaceOf(JpegInput input) {
    switch (input) {
    case JpegInput::Gray8: return JCS_GRAYSCALE;
    case JpegInput::Rgb8: return JCS_RGB;
    case JpegInput::Bgrx8: return JCS_EXT_BGRX;
    case JpegInput::Xrgb8: return JCS_EXT_XRGB;
    }
    return JCS_RGB;
}

int BytesPerPixel(JpegInput input) {
    switch (input) {
    case JpegInput::Gray8: return 1;
    case JpegInput::Rgb8: return 3;
    case JpegInput::Bgrx8: case JpegInput::Xrgb8: return 4;
    }
    return 3;
}

}  // namespace

int JpegComponents(JpegInput input) { return input == JpegInput::Gray8 ? 1 : 3; }

int LumaSamplingFactor(int quality) { return quality < 90 ? 2 : 1; }

bool UsesOptimisedTables(std::uint32_t width, std::uint32_t height, int components, int quality) {
    // Two bytes per DCT coefficient; 4:2:0 chroma adds half the luma again, 4:4:4 twice.
    const std::uint64_t luma = std::uint64_t(width) * height * 2;
    // Example: 4000 x 3000 at quality 85 gives luma 24,000,000 and 36,000,000 with 4:2:0, within
    // the 100,663,296-byte limit, so tables are optimised; 8000 x 6000 at quality 95 gives
    // 96,000,000 x 3 = 288,000,000, so the standard tables are used.
    const std::uint64_t bytes =
        components == 1 ? luma : LumaSamplingFactor(quality) == 2 ? luma + luma / 2 : luma * 3;
    return bytes <= kOptimiseLimitBytes;
}

// Held behind a unique_ptr so its address stays fixed, because libjpeg keeps pointers to cinfo,
// the error manager and the destination.
struct JpegFile::State {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool outOfMemory = false;
    int writeErrno = 0;
    int fd = -1;
    int folder = -1;  // the target's folder: the temporary file is named relative to it
    // Set only after the rename, so Discard knows the temporary name no longer belongs to this
    // object.
    bool committed = false;
    bool removeOnTermination = false;
    std::string target;
    std::string temp;
    std::vector<std::uint8_t> buffer;
};

namespace {

using State = JpegFile::State;

State* StateOf(j_common_ptr cinfo) { return static_cast<State*>(cinfo->client_data); }

extern "C" void OnError(j_common_ptr cinfo) {
    State* state = StateOf(cinfo);
    // The message is formatted before the longjmp, while cinfo still holds the error code;
    // out-of-memory is kept apart so Failure can report it as its own kind.
    state->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings and trace messages are dropped rather than printed by the standard manager.
extern "C" void OnMessage(j_common_ptr, int) {}

bool WriteAll(State* state, const std::uint8_t* data, std::size_t size) {
    // write may store fewer bytes than asked, so the loop resumes where it stopped and retries
    // after EINTR; any other error keeps its errno for Failure.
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

// A failed write goes through ERREXIT to OnError and longjmps out; writeErrno is already set, so
// Failure reports a Write error instead of the encoder's message.
extern "C" boolean EmptyBuffer(j_compress_ptr cinfo) {
    State* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    // libjpeg asks for a flush with the whole buffer full, whatever free_in_buffer says.
    if (!WriteAll(state, state->buffer.data(), state->buffer.size()))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    cinfo->dest->next_output_byte = state->buffer.data();
    cinfo->dest->free_in_buffer = state->buffer.size();
    return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
    State* state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    // Only the bytes filled since the last flush are written: with 1,048,576 bytes in the buffer
    // and 48,576 free, 1,000,000 are written.
    const std::size_t used = state->buffer.size() - cinfo->dest->free_in_buffer;
    if (!WriteAll(state, state->buffer.data(), used))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

JpegError Failure(const State& state) {
    if (state.writeErrno != 0)
        return JpegError(JpegError::Kind::Write, "cannot write " + FolderOf(state.target) + "/" + state.temp + ": " +
                                                     std::strerror(state.writeErrno));
    return JpegError(state.outOfMemory ? JpegError::Kind::OutOfMemory : JpegError::Kind::Encoder,
                     std::string("JPEG encoder: ") + state.message);
}

// Every JPEG of the program says so in a comment segment; see program_mark.h.
void WriteProgramMark(j_compress_ptr cinfo) {
    const std::string& mark = ProgramMark();
    jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(mark.data()), unsigned(mark.size()));
}

// The libjpeg calls run between a setjmp and its longjmp; no C++ object lives in these frames.
bool StartCompress(State* state, std::uint32_t width, std::uint32_t height, JpegInput input, int quality,
                   const std::uint8_t* icc, std::size_t iccSize, const std::uint8_t* app1, std::size_t app1Size) {
    // setjmp returns nonzero when OnError jumps back, and the wrapper then returns false; each
    // wrapper sets its own jump point because one is valid only while its frame is live.
    if (setjmp(state->jump))
        return false;
    // jpeg_create_compress clears the struct apart from err and client_data, so dest and the image
    // fields are filled in after it.
    jpeg_create_compress(&state->cinfo);
    state->cinfo.client_data = state;
    state->cinfo.dest = &state->destination;
    state->cinfo.image_width = width;
    state->cinfo.image_height = height;
    state->cinfo.input_components = BytesPerPixel(input);
    state->cinfo.in_color_space = ColourSpaceOf(input);
    // The defaults are derived from in_color_space, so they must follow it, and quality and
    // sampling must follow the defaults they override; libjpeg raises a quality below 1 to 1, and
    // TRUE keeps the tables within baseline limits.
    jpeg_set_defaults(&state->cinfo);
    jpeg_set_quality(&state->cinfo, quality, TRUE);
    state->cinfo.dct_method = JDCT_ISLOW;
    state->cinfo.write_JFIF_header = TRUE;
    const int components = JpegComponents(input);
    // Only luma's factors change; chroma keeps the default 1, so a factor of 2 halves chroma in
    // both directions.
    if (components == 3) {
        const int factor = LumaSamplingFactor(quality);
        state->cinfo.comp_info[0].h_samp_factor = factor;
        state->cinfo.comp_info[0].v_samp_factor = factor;
    }
    state->cinfo.optimize_coding = UsesOptimisedTables(width, height, components, quality) ? TRUE : FALSE;
    // Markers may only be written between the start of compression and the first scanline, so
    // APP1, the ICC profile and the comment follow here in that order.
    jpeg_start_compress(&state->cinfo, TRUE);
    if (app1Size > 0)
        jpeg_write_marker(&state->cinfo, JPEG_APP0 + 1, app1, unsigned(app1Size));
    if (iccSize > 0)
        jpeg_write_icc_profile(&state->cinfo, icc, unsigned(iccSize));
    WriteProgramMark(&state->cinfo);
    return true;
}

bool WriteScanline(State* state, const std::uint8_t* row) {
    if (setjmp(state->jump))
        return false;
    // The encoder only reads its input rows.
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

JpegFile::JpegFile(const std::string& target, std::uint32_t width, std::uint32_t height, JpegInput input,
                   int quality, const std::vector<std::uint8_t>& icc, bool removeOnTermination,
                   const std::vector<std::uint8_t>& app1)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target;
    s.removeOnTermination = removeOnTermination;
    s.buffer.resize(kOutputChunk);
    s.cinfo.err = jpeg_std_error(&s.errorManager);
    // The default error_exit ends the process; this one longjmps back into the wrappers instead.
    s.errorManager.error_exit = OnError;
    s.errorManager.emit_message = OnMessage;
    s.cinfo.client_data = &s;
    s.destination.init_destination = InitDestination;
    s.destination.empty_output_buffer = EmptyBuffer;
    s.destination.term_destination = TermDestination;

    if (removeOnTermination)
        InstallSignalCleanup();
    // A short name relative to the folder: a target whose own name or path just fits is written
    // as well, which a temporary name longer than the target's would not allow.
    s.folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.folder >= 0) {
        // Signals are held from the file's creation until SetPending records it, so a termination
        // in between cannot leave the file behind.
        SignalsHeld held(removeOnTermination);
        s.fd = CreateTempIn(s.folder, std::string(), 0600, &s.temp);
        if (s.fd >= 0 && removeOnTermination)
            SetPending(s.folder, s.temp);
    }
    if (s.fd < 0) {
        // errno is captured before Discard, whose own system calls may change it.
        const std::string reason = std::strerror(errno);
        Discard();  // the folder may be open; no destructor runs after this throw
        throw JpegError(JpegError::Kind::Create, "cannot create a file in " + FolderOf(target) + ": " + reason);
    }
    fchmod(s.fd, ModeFor(target));

    if (!StartCompress(&s, width, height, input, quality, icc.data(), icc.size(), app1.data(), app1.size())) {
        const JpegError failure = Failure(s);
        Discard();
        throw failure;
    }
}

JpegFile::~JpegFile() { Discard(); }

void JpegFile::Discard() {
    State& s = *state_;
    jpeg_destroy_compress(&s.cinfo);  // also safe on a never, partly or already destroyed encoder
    // fd is reset so that a second Discard, such as the destructor's after a failed Commit, does
    // not close a descriptor number reused by another file.
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    // committed stops the new target from being unlinked through its old temporary name, and
    // clearing temp makes a repeated Discard skip this block.
    if (!s.committed && !s.temp.empty()) {
        SignalsHeld held(s.removeOnTermination);
        unlinkat(s.folder, s.temp.c_str(), 0);
        if (s.removeOnTermination)
            ClearPending();
        s.temp.clear();
    }
    // The folder is closed last because unlinkat above names the temporary file relative to it.
    if (s.folder >= 0)
        close(s.folder);
    s.folder = -1;
}

void JpegFile::WriteRow(const std::uint8_t* row) {
    if (!WriteScanline(state_.get(), row))
        throw Failure(*state_);
}

void JpegFile::Commit() {
    State& s = *state_;
    if (!FinishCompress(&s))
        throw Failure(s);
    // fd is marked closed before close runs, so Discard never closes it twice even when close
    // fails; an error that close reports, such as one deferred from an earlier write, becomes a
    // Write failure.
    const int fd = s.fd;
    s.fd = -1;
    if (close(fd) != 0) {
        s.writeErrno = errno;
        throw Failure(s);
    }
    SignalsHeld held(s.removeOnTermination);
    // Both names are relative to the same open folder, so any existing target is replaced in one
    // step; on failure committed stays false and the destructor removes the temporary file.
    if (renameat(s.folder, s.temp.c_str(), s.folder, NameOf(s.target).c_str()) != 0)
        throw JpegError(JpegError::Kind::Write,
                        "cannot put the result in place as " + s.target + ": " + std::strerror(errno));
    s.committed = true;
    if (s.removeOnTermination)
        ClearPending();
}

}  // namespace imaging
