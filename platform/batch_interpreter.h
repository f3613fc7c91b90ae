#pragma once
// Runs the lines of a ".bat" file, one after the other, in a working folder. Event driven on
// the window's thread: no threads and no shell. A line is one of
//   - empty, or "REM ..." (skipped); a leading "@" is ignored;
//   - DEL "path" ...: deletes those files (never a folder; a missing file is no error; a
//     relative path is taken in the working folder; "*" and "?" in the last part match names);
//   - anything else: a program and its arguments, split like a Windows command line, run with
//     the working folder as its current folder. The next line starts once it has ended. A
//     program that cannot be started is skipped. Its standard output is discarded; the last
//     line of its standard error is kept (ErrorLine).
// Nothing in a line is expanded or interpreted: "$", "%", quotes, ";", "|" reach the program
// as they are written.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace batch {

// Exit codes of a program line that could not be started, as a Linux shell gives them.
inline constexpr qint32 kNotFoundExitCode = 127;
inline constexpr qint32 kNotExecutableExitCode = 126;

// Batch files are short; a larger file is refused rather than read into memory.
inline constexpr qint64 kMaxBatchFileBytes = 4 * 1024 * 1024;

// One batch file being run. It stays alive while it runs, also when nobody holds it.
class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(QStringList lines, QString workingFolder);
    ~BatchRun() override;

signals:
    // Emitted once, after the last line.
    void runFinished();

private:
    friend void Advance(BatchRun* run);
    friend void Finish(BatchRun* run);
    friend std::shared_ptr<BatchRun> StartBatch(const QString&, const QString&);
    friend bool Finished(const BatchRun& run);
    friend qint32 ExitCode(const BatchRun& run);
// The last line that the last program line wrote on standard error (its message when it
// failed); empty when there was none.
QString ErrorLine(const BatchRun& run);
    friend QString ErrorLine(const BatchRun& run);

    QStringList lines_;
    qsizetype next_ = 0;
    QString workingFolder_;
    bool finished_ = false;
    qint32 exitCode_ = 0;
    QByteArray errors_;     // standard error of the program line that runs or ran last
    QString errorLine_;
    std::unique_ptr<QProcess> process_;  // the program line that runs now
    std::shared_ptr<BatchRun> self_;     // keeps the run alive until it has finished
};

// Reads batchFile and starts running it in workingFolder. The first line starts from the
// event loop, so a caller can connect to runFinished first. Returns nullptr when the file
// cannot be read or is larger than kMaxBatchFileBytes.
std::shared_ptr<BatchRun> StartBatch(const QString& batchFile, const QString& workingFolder);

bool Finished(const BatchRun& run);
// The exit code of the last program line that ran (kNotFoundExitCode or kNotExecutableExitCode
// for one that could not start); 0 when there was none.
qint32 ExitCode(const BatchRun& run);
// The last line that the last program line wrote on standard error (its message when it
// failed); empty when there was none.
QString ErrorLine(const BatchRun& run);

// The lines of a batch file's bytes: CR LF or LF ends a line. Lines that are not valid UTF-8
// come back empty, so they are skipped rather than run with altered names.
QStringList SplitBatchLines(const QByteArray& content);

}  // namespace batch
