#pragma once
// "Resume next" for the guarded handlers: each numbered statement runs through one
// GuardedHandler. A failure shows the application error box with the handler's location tag
// and the statement's number, and the handler goes on with its next statement.

#include "platform/dialogs.h"
#include "picture/error_record.h"

#include <QString>
#include <functional>

namespace guard {

inline constexpr char kSupportAddress[] = "support@pictavor.org";

// The application error box's text for an error at line of the handler tagged locationTag.
QString ApplicationErrorText(const errors::ErrorRecord& error, const QString& locationTag, int line);

// Shows the application error box ("Application Error", exclamation icon, OK).
void ShowApplicationError(const dialogs::DialogHost& host, const errors::ErrorRecord& error,
                          const QString& locationTag, int line);

class GuardedHandler {
public:
    GuardedHandler(const dialogs::DialogHost& host, QString locationTag);

    // Runs one numbered statement. True when it completed; false when it failed, in which case
    // the error box has been shown and the caller goes on with its next statement.
    bool Do(int line, const std::function<void()>& statement);

    // A numbered test. A failure shows the box and counts as true, so the handler goes on with
    // the first statement that the test guards.
    bool If(int line, const std::function<bool()>& condition);

    int LastLine() const { return lastLine_; }

private:
    void Report(const errors::ErrorRecord& error);

    const dialogs::DialogHost& host_;
    QString locationTag_;
    int lastLine_ = 0;
};

}  // namespace guard
