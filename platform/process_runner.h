#pragma once
// Starting external programs and waiting for them while the window stays live.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProgressBar;

namespace process {

// Added to an error number when a failure leaves as a result (0x80040000).
inline constexpr qint32 kErrorResultBase = -2147221504;
// The exit status reported while a process runs.
inline constexpr qint32 kStillActive = 259;

// Splits a command line by the Windows rules (double quotes group, backslashes before a quote
// escape it, "" inside quotes is a quote). No shell is involved and nothing is expanded.
QStringList SplitCommandLine(const QString& commandLine);

// Valid window styles are 0 to 6; an absent or other style becomes 6. Styles have no effect
// on Linux beyond this check.
int NormaliseWindowStyle(std::optional<int> style);

struct ProgressContext {
    QProgressBar* control = nullptr;  // may be absent
    QString statusText;               // the control's text when the wait began
    qint32 baseValue = 0;             // the control's value when the wait began
    qint32 itemCount = 1;             // number of list items, at least 1
};

// Starts the command line and waits for it, yielding to window events and animating the
// progress control with "Please wait.. " and the poll counter. Returns the exit code, or
// kErrorResultBase plus an error number when the program cannot be started (53 not found,
// 70 not executable).
qint32 RunAndWait(const QString& commandLine, std::optional<int> windowStyle,
                  const ProgressContext& progress);

}  // namespace process
