/*
 * Runs a batch file line by line from the event loop. StartBatch reads and splits the file, makes
 * the run hold a shared pointer to itself and queues the first Advance. Advance skips empty and
 * REM lines, carries out DEL lines at once and starts at most one QProcess. That process's
 * finished or errorOccurred handler records the exit code and queues the next Advance. When no
 * lines remain, Finish emits runFinished and lets go of the self-reference only after the signal's
 * handlers have returned.
 */
#include "platform/batch_interpreter.h"

#include "picture/error_record.h"
#include "platform/file_write.h"
#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace batch {

namespace {

// The text after keyword when line starts with it (any case) as a whole word; nothing otherwise.
std::optional<QString> AfterKeyword(const QString& line, QLatin1StringView keyword) {
    // The keyword matches in any case; "remark" is then refused because the keyword must end at a
    // space, a tab or the end of the line.
    if (!line.startsWith(keyword, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = line.mid(keyword.size());
    if (!rest.isEmpty() && rest[0] != QLatin1Char(' ') && rest[0] != QLatin1Char('\t'))
        return std::nullopt;
    return rest;
}

// Deletes each named file (a relative name is taken in the working folder). Folders are left
// alone; a link is removed itself, not what it points at.
void DeleteFiles(const QStringList& paths, const QString& workingFolder) {
    for (const QString& path : paths) {
        // Empty names are skipped; absoluteFilePath leaves an absolute path as it is.
        if (!path.isEmpty())
            files::DeleteFileSafe(QDir(workingFolder).absoluteFilePath(path));
    }
}

qint32 CannotStartExitCode(qint32 error) {
    // A missing program gives 127; any other start failure gives 126.
    return error == errors::FileNotFound ? kNotFoundExitCode : kNotExecutableExitCode;
}

void QueueAdvance(BatchRun* run) {
    // Queued, so Advance runs from the event loop and not inside its caller, which may be a
    // QProcess signal handler or StartBatch before its caller has connected.
    QMetaObject::invokeMethod(run, [run] { Advance(run); }, Qt::QueuedConnection);
}

}  // namespace

BatchRun::BatchRun(QStringList lines, QString workingFolder)
    : lines_(std::move(lines)), workingFolder_(std::move(workingFolder)) {}

BatchRun::~BatchRun() = default;

void Finish(BatchRun* run) {
    run->finished_ = true;
    emit run->runFinished();
    // Let go of the run's hold on itself once the signal has been handled.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [keep = std::move(run->self_)] {},
                              Qt::QueuedConnection);
}

void Advance(BatchRun* run) {
    // Done from the queued call after the finished handler has returned, so a process is not
    // destroyed while its own signal is being delivered.
    run->process_.reset();  // the previous program line has ended
    while (run->next_ < run->lines_.size()) {
        QString line = run->lines_[run->next_++].trimmed();
        // Several "@" prefixes are stripped, each with the spaces after it.
        while (line.startsWith(QLatin1Char('@')))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || AfterKeyword(line, QLatin1StringView("rem")))
            continue;
        if (const auto paths = AfterKeyword(line, QLatin1StringView("del"))) {
            DeleteFiles(process::SplitCommandLine(*paths), run->workingFolder_);
            continue;
        }

        auto program = std::make_unique<QProcess>();
        qint32 error = 0;
        if (!process::PrepareProcess(*program, process::SplitCommandLine(line),
                                     run->workingFolder_, &error)) {
            // The line still counts as run: its exit code replaces the previous one and it leaves
            // no error line.
            run->exitCode_ = CannotStartExitCode(error);
            run->errorLine_.clear();
            continue;
        }
        // Standard error is gathered anew for each program line, so ErrorLine only ever describes
        // the latest one.
        run->errors_.clear();
        run->errorLine_.clear();
        process::CaptureOutput(*program, nullptr, &run->errors_);
        QObject::connect(program.get(), &QProcess::finished, run, [run] {
            run->exitCode_ = process::ExitCodeOf(*run->process_);
            // Takes whatever standard error is left after the last capture, then keeps only its
            // last line.
            run->errors_ += run->process_->readAllStandardError();
            run->errorLine_ = process::LastLine(run->errors_);
            QueueAdvance(run);
        });
        QObject::connect(program.get(), &QProcess::errorOccurred, run,
                         [run](QProcess::ProcessError failure) {
                             // Only a failed start is handled here; a program that crashes still
                             // emits finished, which advances the run.
                             if (failure != QProcess::FailedToStart)
                                 return;
                             // A program file that exists but will not start counts as not
                             // executable (126); otherwise as not found (127).
                             const QFileInfo info(run->process_->program());
                             run->exitCode_ = CannotStartExitCode(
                                 info.exists() ? errors::PermissionDenied : errors::FileNotFound);
                             QueueAdvance(run);
                         });
        run->process_ = std::move(program);
        run->process_->start();
        // Returns with one program running; its handler resumes the loop.
        return;
    }
    Finish(run);
}

QStringList SplitBatchLines(const QByteArray& content) {
    QStringList lines;
    qsizetype start = 0;
    // The <= bound yields a last line after the final newline, so content that ends in a newline
    // gets a trailing empty line and empty content gives one empty line.
    while (start <= content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArrayView raw(content.constData() + start, end - start);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh stateless decoder for each line, so an error in one line does not carry into the
        // next.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = decode(raw);
        // A line with broken bytes or a NUL would name something else than its text: skip it.
        if (decode.hasError() || line.contains(QChar(0)))
            line.clear();
        lines << line;
        start = end + 1;
    }
    return lines;
}

std::shared_ptr<BatchRun> StartBatch(const QString& batchFile, const QString& workingFolder) {
    // Without an application object there is no event loop to run the queued steps.
    if (!QCoreApplication::instance())
        return nullptr;
    QFile file(batchFile);
    // The size check before reading and the read capped at one byte over the limit together refuse
    // a file that grows while it is read.
    if (!QFileInfo(batchFile).isFile() || !file.open(QIODevice::ReadOnly)
        || file.size() > kMaxBatchFileBytes)
        return nullptr;
    const QByteArray content = file.read(kMaxBatchFileBytes + 1);
    if (content.size() > kMaxBatchFileBytes)
        return nullptr;

    auto run = std::make_shared<BatchRun>(SplitBatchLines(content), workingFolder);
    // The run holds itself until Finish releases it, so it keeps running if the caller drops the
    // returned pointer.
    run->self_ = run;
    QueueAdvance(run.get());
    return run;
}

bool Finished(const BatchRun& run) { return run.finished_; }

qint32 ExitCode(const BatchRun& run) { return run.exitCode_; }

QString ErrorLine(const BatchRun& run) { return run.errorLine_; }

}  // namespace batch
