/*
 * Runs the numbered statements of a guarded handler, one at a time. Do records the statement's
 * number and runs it. It turns an ErrorRecord, a std::bad_alloc or another std::exception into one
 * application error box, which shows the handler's tag and that number. If wraps Do for tests.
 */
#include "platform/guarded_handler.h"

#include <new>

namespace guard {

QString ApplicationErrorText(const errors::ErrorRecord& error, const QString& locationTag, int line) {
    return error.description + QStringLiteral("\r\n") + QStringLiteral("in ") + locationTag +
           QStringLiteral(" ") + QStringLiteral("at line ") + QString::number(line) +
           QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") +
           QString::fromLatin1(kSupportAddress);
}

void ShowApplicationError(const dialogs::DialogHost& host, const errors::ErrorRecord& error,
                          const QString& locationTag, int line) {
    dialogs::MsgBox(host, ApplicationErrorText(error, locationTag, line),
                    QStringLiteral("Application Error"), dialogs::Buttons::Ok,
                    dialogs::Icon::Exclamation);
}

GuardedHandler::GuardedHandler(const dialogs::DialogHost& host, QString locationTag)
    : host_(host), locationTag_(std::move(locationTag)) {}

void GuardedHandler::Report(const errors::ErrorRecord& error) {
    ShowApplicationError(host_, error, locationTag_, lastLine_);
}

bool GuardedHandler::Do(int line, const std::function<void()>& statement) {
    // Set before the statement runs, so Report shows this statement's number when it throws.
    lastLine_ = line;
    try {
        statement();
        return true;
    } catch (const errors::ErrorRecord& error) {
        Report(error);
    } catch (const std::bad_alloc&) {
        Report(errors::ErrorRecord(errors::OutOfMemory, errors::DefaultSource(),
                                   errors::StandardDescription(errors::OutOfMemory)));
    } catch (const std::exception& error) {
        Report(errors::ErrorRecord(errors::InternalError, errors::DefaultSource(),
                                   QString::fromLocal8Bit(error.what())));
    }
    return false;
}

bool GuardedHandler::If(int line, const std::function<bool()>& condition) {
    // Starts true and is assigned only when condition returns, so a thrown test counts as true.
    bool result = true;
    Do(line, [&] { result = condition(); });
    return result;
}

}  // namespace guard
