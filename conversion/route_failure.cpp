/*
 * Turns a converter's failure into the text a route reports. ConverterReason prefers the
 * converter's standard-error line, trimmed of program name and input path, and otherwise
 * classifies the exit code; RaiseNoResult wraps that reason in an error.
 */
#include "conversion/route_failure.h"

#include "picture/error_record.h"
#include "platform/batch_interpreter.h"
#include "platform/process_runner.h"

namespace routes {

QString ConverterReason(const QString& errorLine, qint32 exitCode, const QString& inputPath,
                        const QString& sourceName) {
    if (!errorLine.isEmpty()) {
        QString reason = errorLine;
        // "program: " first; a program's name holds neither a blank nor a "/".
        const qsizetype colon = reason.indexOf(QLatin1String(": "));
        // Example: "tool: /x/temp.png: bad data" has its colon after "tool", which has no blank or
        // slash, leaving "/x/temp.png: bad data", and the input prefix then drops to give "bad
        // data". A line such as "PNG data: ..." has a blank before its colon and stays whole.
        if (colon > 0 && !reason.left(colon).contains(u' ') && !reason.left(colon).contains(u'/'))
            reason = reason.mid(colon + 2);
        const QString input = inputPath + QStringLiteral(": ");
        if (reason.startsWith(input))
            reason = reason.mid(input.size());
        // A decoder's own message may name the file too; the run's working copy means nothing
        // to the user.
        return reason.replace(inputPath, sourceName);
    }
    // The exit-code checks run in order: process-start error range, the interpreter's not-found
    // and not-executable codes, signals, then any other nonzero code; zero without a line means
    // the tool ran but produced nothing.
    if (exitCode >= process::kErrorResultBase && exitCode < process::kErrorResultBase + 1000)
        return QStringLiteral("the converter could not be started (%1)")
            .arg(errors::StandardDescription(exitCode - process::kErrorResultBase));
    if (exitCode == batch::kNotFoundExitCode || exitCode == batch::kNotExecutableExitCode)
        return QStringLiteral("the converter could not be started (%1)")
            .arg(errors::StandardDescription(exitCode == batch::kNotFoundExitCode ? errors::FileNotFound
                                                                                   : errors::PermissionDenied));
    if (exitCode > process::kSignalExitBase && exitCode <= process::kSignalExitBase + 64)
        return QStringLiteral("the converter was ended by signal %1").arg(exitCode - process::kSignalExitBase);
    if (exitCode != 0)
        return QStringLiteral("the converter failed (exit code %1)").arg(exitCode);
    return QStringLiteral("the converter wrote no result");
}

void RaiseNoResult(const QString& what, const QString& reason) {
    errors::Raise(errors::InvalidPicture, QStringLiteral("Cannot convert %1: %2").arg(what, reason));
}

}  // namespace routes
