#pragma once
// Starting external programs and waiting for them while the window stays live.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProcess;
class QProgressBar;

namespace process {

// Added to an error number when a failure leaves as a result (0x80040000).
inline constexpr qint32 kErrorResultBase = -2147221504;

// Splits a command line by the Windows rules (double quotes group, backslashes before a quote
// escape it, "" inside quotes is a quote). No shell is involved and nothing is expanded.
QStringList SplitCommandLine(const QString& commandLine);

// The argument in double quotes, so that SplitCommandLine gives it back unchanged: a quote
// inside becomes \", and backslashes before a quote or at the end are doubled. A plain path
// comes out as "path".
QString QuoteArgument(const QString& argument);

// Valid window styles are 0 to 6; an absent or other style becomes 6. Styles have no effect
// on Linux beyond this check.
int NormaliseWindowStyle(std::optional<int> style);

// The exit code given for a process that a signal ended: 128 plus the signal's number, as shells
// report it (137 for SIGKILL).
inline constexpr qint32 kSignalExitBase = 128;

// Finds the program to run: a name with "/" is taken relative to folder (the current folder when
// empty) and must be an executable file; a bare name is searched in PATH. Returns the full path,
// or the empty text with *error set to 53 (not found) or 70 (a folder, or not executable).
QString ResolveProgram(const QString& program, const QString& folder, qint32* error);

// Prepares process to run argv (program first) in workingFolder (inherited when empty) with its
// input closed and its output discarded (see CaptureOutput). Returns false with *error set (5 for an empty command line, else as
// ResolveProgram) when the program cannot be run.
bool PrepareProcess(QProcess& process, const QStringList& argv, const QString& workingFolder,
                    qint32* error);

// The most a process's output is kept: the first bytes of its standard output, the last of its
// standard error.
inline constexpr qint64 kMaxCapturedBytes = 64 * 1024;

// What a program said, for a caller that asks: its standard output and the last line it wrote on
// standard error (its message when it fails).
struct Captured {
    QByteArray output;
    QString errorLine;
};

// Keeps what process writes while it runs: up to kMaxCapturedBytes of standard output into
// *output (standard output stays discarded when output is null) and the last kMaxCapturedBytes
// of standard error into *errors. Call after PrepareProcess and before the start; the buffers
// must outlive the process.
void CaptureOutput(QProcess& process, QByteArray* output, QByteArray* errors);

// The last line of a program's standard error that holds more than blanks, trimmed (UTF-8).
QString LastLine(const QByteArray& errors);

// The exit code of a process that has ended: its own on a normal exit, kSignalExitBase plus
// the signal's number when a signal ended it.
qint32 ExitCodeOf(const QProcess& process);

struct ProgressContext {
    QProgressBar* control = nullptr;  // may be absent
    QString statusText;               // the control's text when the wait began
    qint32 baseValue = 0;             // the control's value when the wait began
    qint32 itemCount = 1;             // number of list items, at least 1
};

// Starts the command line and waits for it, yielding to window events and animating the
// progress control with "Please wait.. " and the poll counter (see WaitWithProgress). The
// window style has no effect. Returns the exit code (kSignalExitBase plus the signal's number
// when a signal ended the program), or kErrorResultBase plus an error number when the program
// cannot be started (53 not found, 70 a folder or not executable, 5 an empty command line);
// then the progress control is left alone. With captured, what the program said lands there.
qint32 RunAndWait(const QString& commandLine, std::optional<int> windowStyle,
                  const ProgressContext& progress, Captured* captured = nullptr);

}  // namespace process
