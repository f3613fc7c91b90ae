/*
 * Turns a command line into a started QProcess and waits for it. SplitCommandLine breaks the text
 * into arguments, and PrepareProcess resolves the first one and sends every stream to the null
 * device. CaptureOutput can then reopen output and error as pipes that fill caller buffers,
 * trimmed to kMaxCapturedBytes. RunAndWait runs these steps in that order and hands a poll closure
 * to WaitWithProgress. Failures before the start come back as kErrorResultBase plus an error
 * number instead of an exit code.
 */
#include "platform/process_runner.h"

#include "picture/error_record.h"
#include "platform/process_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace process {

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Appends only what still fits under kMaxCapturedBytes, so the first bytes are kept; the count is
// clamped at 0, so a full buffer takes nothing more.
void KeepHead(QByteArray* kept, const QByteArray& more) {
    kept->append(more.left(std::max<qint64>(0, kMaxCapturedBytes - kept->size())));
}

// Appends everything, then drops from the front whatever passes kMaxCapturedBytes, so the last
// bytes stay: 60 KiB kept plus 10 KiB more loses the first 6 KiB.
void KeepTail(QByteArray* kept, const QByteArray& more) {
    kept->append(more);
    if (kept->size() > kMaxCapturedBytes)
        kept->remove(0, kept->size() - kMaxCapturedBytes);
}

}  // namespace

// Backslashes are counted rather than copied, because how many come out depends on what follows.
// Before a quote they double and one more escapes the quote, so a, backslash, quote, b becomes
// "a\\\"b". Before any other character they stay as they are. At the end they double so that the
// closing quote is not escaped.
QString QuoteArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\')) + c;
        } else {
            quoted += QString(backslashes, QLatin1Char('\\')) + c;
        }
        backslashes = 0;
    }
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    return quoted + QLatin1Char('"');
}

// Walks the text once, with quoted telling whether blanks belong to the argument; quote characters
// only flip that state and are not copied, so a"b c"d gives the single argument ab cd.
QStringList SplitCommandLine(const QString& commandLine) {
    QStringList arguments;
    QString current;
    bool inArgument = false;  // also true for an argument that is only ""
    bool quoted = false;
    const qsizetype length = commandLine.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = commandLine[i];
        if (!quoted && IsBlank(c)) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < length && commandLine[i + run] == QLatin1Char('\\'))
                ++run;
            const bool beforeQuote = i + run < length && commandLine[i + run] == QLatin1Char('"');
            if (!beforeQuote) {
                current += QString(run, QLatin1Char('\\'));
                i += run - 1;
                continue;
            }
            // Before a quote each pair of backslashes gives one, and an odd one left over escapes
            // the quote. Three backslashes and a quote give one backslash and a literal quote; two
            // give one backslash and leave the quote to toggle quoting.
            current += QString(run / 2, QLatin1Char('\\'));
            if (run % 2 == 1) {
                current += QLatin1Char('"');  // an escaped quote
                i += run;
            } else {
                i += run - 1;  // the quote itself is read next
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < length && commandLine[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        current += c;
    }
    // Thanks to inArgument, "" on its own yields one empty argument, while trailing blanks add
    // nothing.
    if (inArgument)
        arguments << current;
    return arguments;
}

int NormaliseWindowStyle(std::optional<int> style) {
    if (!style || *style < 0 || *style > 6)
        return 6;
    return *style;
}

// A name holding a slash is checked on disk against folder, and a folder is refused like a
// non-executable file; other names go to a PATH search, and an empty name is FileNotFound without
// one.
QString ResolveProgram(const QString& program, const QString& folder, qint32* error) {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(folder.isEmpty() ? QDir::current() : QDir(folder), program);
        if (!info.exists()) {
            *error = errors::FileNotFound;
            return {};
        }
        if (info.isDir() || !info.isExecutable()) {
            *error = errors::PermissionDenied;
            return {};
        }
        return info.absoluteFilePath();
    }
    const QString found = program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        *error = errors::FileNotFound;
    return found;
}

bool PrepareProcess(QProcess& process, const QStringList& argv, const QString& workingFolder,
                    qint32* error) {
    if (argv.isEmpty()) {
        *error = errors::InvalidProcedureCall;
        return false;
    }
    const QString program = ResolveProgram(argv.first(), workingFolder, error);
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments(argv.mid(1));
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return true;
}

// An empty file name turns a stream back into a pipe. Standard error is always piped, so errors
// must not be null. The lambdas use process as their context object, so they are disconnected when
// it is destroyed.
void CaptureOutput(QProcess& process, QByteArray* output, QByteArray* errors) {
    if (output) {
        process.setStandardOutputFile(QString());  // a pipe again
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&process, output] { KeepHead(output, process.readAllStandardOutput()); });
    }
    process.setStandardErrorFile(QString());
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&process, errors] { KeepTail(errors, process.readAllStandardError()); });
}

QString LastLine(const QByteArray& errors) {
    const QList<QByteArray> lines = errors.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromUtf8(*line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

qint32 ExitCodeOf(const QProcess& process) {
    // After a crash Qt reports the number of the signal that ended the process.
    if (process.exitStatus() == QProcess::CrashExit)
        return kSignalExitBase + process.exitCode();
    return process.exitCode();
}

qint32 RunAndWait(const QString& commandLine, std::optional<int> windowStyle,
                  const ProgressContext& progress, Captured* captured) {
    NormaliseWindowStyle(windowStyle);  // there are no window styles for processes here

    QByteArray errors;  // outlives the process, which may still hand over output as it goes
    QProcess process;
    qint32 error = 0;
    if (!PrepareProcess(process, SplitCommandLine(commandLine), {}, &error))
        return kErrorResultBase + error;
    CaptureOutput(process, captured ? &captured->output : nullptr, &errors);
    process.start();
    if (!process.waitForStarted(-1)) {
        // Checked before the start, so only a race or an unusual failure lands here.
        const QFileInfo info(process.program());
        error = !info.exists()           ? errors::FileNotFound
                : !info.isExecutable()   ? errors::PermissionDenied
                                         : errors::InvalidProcedureCall;
        return kErrorResultBase + error;
    }

    const auto ended = [&process] { return process.state() == QProcess::NotRunning; };
    // A zero timeout only checks the state; otherwise, with an application it yields to window
    // events until the end or the timeout, and without one it blocks on the process.
    const PollStep poll = [&](int timeoutMs) -> std::optional<qint32> {
        if (timeoutMs > 0 && !ended()) {
            if (QCoreApplication::instance())
                YieldUntil(ended, timeoutMs);
            else
                process.waitForFinished(timeoutMs);
        }
        if (ended())
            return ExitCodeOf(process);
        return std::nullopt;
    };
    const qint32 exitCode = WaitWithProgress(poll, progress);
    // The last chunks may arrive after the final ready-read signal, so both pipes are drained once
    // more under the same head and tail limits before the error line is taken.
    if (captured) {
        KeepHead(&captured->output, process.readAllStandardOutput());
        KeepTail(&errors, process.readAllStandardError());
        captured->errorLine = LastLine(errors);
    }
    return exitCode;
}

}  // namespace process
