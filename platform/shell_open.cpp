/*
 * Opens a document, folder or address for the shell calls and turns a failed open into an error
 * record. Open picks one route per request: an "explorer <address>" command, a web, mail or file
 * address, a ".bat" file, or any other local path. Addresses and local paths go to the host's
 * openUrl; batch files start a batch::BatchRun that the result carries. Results use the shell's
 * convention, where above 32 is success and 0 to 32 is failure, and OpenDocument maps failures
 * through FailureFor. ShellOpenAndWait additionally waits, while yielding to events, until a
 * started batch run has finished.
 */
#include "platform/shell_open.h"

#include "platform/batch_interpreter.h"
#include "platform/process_runner.h"
#include "platform/process_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace shellopen {

namespace {

// Any value above 32 counts as success, so 42 only has to clear that bound.
constexpr qint32 kOpened = 42;  // any result above 32 means success
constexpr qint32 kFileNotFound = 2;
constexpr qint32 kPathNotFound = 3;
constexpr qint32 kAccessDenied = 5;
constexpr qint32 kNoAssociation = 31;
// FailureFor adds r to this base, so every shell-specific failure number is negative, e.g. r = 31
// gives -2147220425.
constexpr qint32 kShellErrorBase = -2147220456;  // 0x80040418

struct OpenResult {
    qint32 r = 0;
    std::shared_ptr<batch::BatchRun> run;  // set when the open started a batch file
};

// The error source is the executable's base name plus ".GShell"; without a QCoreApplication there
// is no executable path, so the default source is used.
QString FailureSource() {
    if (!QCoreApplication::instance())
        return errors::DefaultSource() + QStringLiteral(".GShell");
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
           + QStringLiteral(".GShell");
}

// The show command handed on with the open. Windows are not shown hidden or minimised here,
// so it has no effect beyond this rule.
qint32 EffectiveShow(const QString& file, qint32 show, const QString& parameters,
                     const QString& directory) {
    if (file.toUpper().contains(QLatin1String(".EXE")))
        show = 0;
    if (parameters.isEmpty() && directory.isEmpty())
        return 1;
    return show;
}

// A web, mail or file address. Other "name:" texts are file names (":" is allowed in them).
bool IsAddress(const QString& text) {
    // Only the http, https, mailto and file schemes count, so a name such as "a:b.txt" stays a
    // file name.
    static const QRegularExpression address(QStringLiteral("^(https?|mailto|file):"),
                                            QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

// 2 when the path is missing but its folder exists, 3 when the folder is missing too.
qint32 MissingResult(const QFileInfo& info) {
    // For example, a missing "/tmp/x.txt" gives 2 when "/tmp" is a folder, and "/nope/x.txt" gives
    // 3 when "/nope" is missing.
    return QFileInfo(info.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
}

qint32 OpenWithDesktop(const dialogs::DialogHost& host, const QUrl& url) {
    // An empty openUrl callback, or one that returns false, is reported as 31, the no-association
    // failure.
    return host.openUrl && host.openUrl(url) ? kOpened : kNoAssociation;
}

qint32 OpenLocal(const dialogs::DialogHost& host, const QString& path) {
    // Relative paths resolve against the current folder, and the URL gets the absolute path.
    const QFileInfo info(path);
    if (!info.exists())
        return MissingResult(info);
    return OpenWithDesktop(host, QUrl::fromLocalFile(info.absoluteFilePath()));
}

OpenResult RunBatchFile(const QString& file, const QString& directory) {
    const QFileInfo info(file);
    if (!info.exists())
        return {MissingResult(info), nullptr};
    if (!info.isReadable())
        return {kAccessDenied, nullptr};
    // With no directory given, the batch file runs in its own folder; a given directory must
    // exist, otherwise the result is 3.
    const QString folder = directory.isEmpty() ? info.absolutePath() : directory;
    if (!QFileInfo(folder).isDir())
        return {kPathNotFound, nullptr};
    auto run = batch::StartBatch(info.absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
    // A batch run that cannot be started is reported as access denied (5).
    if (!run)
        return {kAccessDenied, nullptr};
    return {kOpened, std::move(run)};
}

// "explorer" + blank + address, the address possibly in double quotes; nothing otherwise.
std::optional<QString> ExplorerAddress(const QString& file) {
    static const QRegularExpression explorer(QStringLiteral("^explorer[ \\t]+(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = explorer.match(file);
    if (!match.hasMatch())
        return std::nullopt;
    QString address = match.captured(1).trimmed();
    // Only one pair of enclosing quotes is removed, e.g. explorer "/tmp/a b" gives /tmp/a b; a
    // lone quote stays.
    if (address.size() >= 2 && address.startsWith(QLatin1Char('"'))
        && address.endsWith(QLatin1Char('"')))
        address = address.mid(1, address.size() - 2);
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

OpenResult Open(const dialogs::DialogHost& host, const QString& file, const QString& directory) {
    // The explorer form is checked first, so its address is then routed as a URL or a local path,
    // and it never reaches the batch route.
    if (const auto address = ExplorerAddress(file))
        return {IsAddress(*address) ? OpenWithDesktop(host, QUrl(*address))
                                    : OpenLocal(host, *address),
                nullptr};
    if (IsAddress(file))
        return {OpenWithDesktop(host, QUrl(file)), nullptr};
    // A folder whose name ends in ".bat" is opened as a folder, not run.
    if (file.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive) && !QFileInfo(file).isDir())
        return RunBatchFile(file, directory);
    return {OpenLocal(host, file), nullptr};
}

OpenResult OpenDocument(const dialogs::DialogHost& host, const QString& file, qint32 show,
                        const QString& parameters, const QString& directory,
                        std::optional<errors::ErrorRecord>* failure) {
    EffectiveShow(file, show, parameters, directory);
    OpenResult result = Open(host, file, directory);
    // A failure record is built only for results 0 to 32, and only when the caller supplied
    // somewhere to put it.
    if (failure && result.r >= 0 && result.r <= 32)
        *failure = FailureFor(result.r);
    return result;
}

}  // namespace

errors::ErrorRecord FailureFor(qint32 r) {
    struct Row {
        qint32 number;
        const char* description;
    };
    // The lambda defers the addition to the cases that use it.
    const auto shellError = [r] { return kShellErrorBase + r; };
    Row row{0, ""};
    switch (r) {
    // Result 0 shares the out-of-memory row with 8.
    case 0:
    case 8: row = {errors::OutOfMemory, "Out of memory"}; break;
    case 2: row = {errors::FileNotFound, "File not found"}; break;
    case 3: row = {errors::PathNotFound, "Path not found"}; break;
    case 5: row = {errors::PathFileAccessError, "Path/file access error"}; break;
    case 11: row = {shellError(), "The executable file is invalid or corrupt"}; break;
    case 26: row = {errors::PathFileAccessError, "A sharing violation occurred."}; break;
    case 27:
        row = {shellError(), "This file type does not have a valid file association."};
        break;
    case 28:
        row = {286, "The file could not be opened due to time out. Please try again in a "
                    "moment."};
        break;
    case 29:
        row = {285, "The file could not be opened because the DDE transaction failed. Please "
                    "try again in a moment."};
        break;
    case 30:
        row = {285, "The file could not be opened because the target application is busy. "
                    "Please try again in a moment."};
        break;
    case 31: row = {shellError(), "No application is associated with this file type."}; break;
    case 32: row = {48, "The specified dynamic-link library was not found."}; break;
    // Unlisted results from 0 to 32 (e.g. 1 or 4) get the generic shell failure; results outside
    // that range keep number 0 and an empty description.
    default:
        if (r >= 0 && r <= 32)
            row = {shellError(),
                   "An error occurred occurred whilst trying to open or print the selected file."};
        break;
    }
    return errors::ErrorRecord(row.number, FailureSource(), QString::fromUtf8(row.description));
}

qint32 ShellOpenDocument(const dialogs::DialogHost& host, const QString& file, qint32 show,
                         const QString& parameters, const QString& directory,
                         const QString& /*operation: every verb opens*/, QWidget* /*owner*/,
                         std::optional<errors::ErrorRecord>* failure) {
    // The operation and owner are ignored, and only the result number is returned; the batch run
    // handle is not kept.
    return OpenDocument(host, file, show, parameters, directory, failure).r;
}

qint32 ShellOpenAndWait(const dialogs::DialogHost& host, const QString& file, qint32 show,
                        const QString& directory, QString* errorLine) {
    // Show values outside 0 to 6 are replaced by 6.
    if (show < 0 || show > 6)
        show = 6;
    std::optional<errors::ErrorRecord> failure;
    const OpenResult opened = OpenDocument(host, file, show, QString(), directory, &failure);
    // A recorded failure takes precedence over any run.
    if (failure) {
        // The shell's own numbers (B + r) are already negative and would overflow; they are
        // returned as they are.
        if (failure->number < 0)
            return failure->number;
        return process::kErrorResultBase + failure->number;
    }
    // An open handed to the desktop has no run to wait for, so it reports 0.
    if (!opened.run)
        return 0;
    const batch::BatchRun& run = *opened.run;
    // The outer loop re-checks after each YieldUntil, so a yield that returns early (at the poll
    // interval) does not end the wait.
    while (!batch::Finished(run))
        process::YieldUntil([&run] { return batch::Finished(run); }, process::kPollIntervalMs);
    if (errorLine)
        *errorLine = batch::ErrorLine(run);
    return batch::ExitCode(run);
}

}  // namespace shellopen
