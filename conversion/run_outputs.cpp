/*
 * Tracks what a run has written by device and inode, so a later result of the same run gets a
 * numbered name instead of replacing an earlier one. WriteResult picks the path through
 * FreeOutputPath, checks that it fits, moves an unmarked file already there to the trash, calls
 * the caller's writer, and then records the new file's identity and any rename. Summary turns the
 * renamed and trashed lists into the text of the box at the run's end.
 */
#include "conversion/run_outputs.h"

#include "conversion/output_path.h"
#include "imaging/program_mark.h"
#include "picture/error_record.h"
#include "platform/path_text.h"
#include "platform/trash.h"

#include <QFile>

#include <sys/stat.h>

namespace routes {
namespace {

constexpr int kSummaryLines = 20;

// The file at path itself (a link is not followed); false when there is nothing there.
bool Identify(const QString& path, struct stat& info) {
    // lstat identifies a link at the output path as the link itself, not its target.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool WrittenByThisRun(const RunOutputs& outputs, const QString& path) {
    struct stat info {};
    return Identify(path, info) && outputs.written.count({info.st_dev, info.st_ino}) > 0;
}

QString Numbered(const QString& outputPath, int number) {
    // Takes the last four characters as the extension: "out/a.jpg" with number 2 gives "out/a
    // (2).jpg".
    return outputPath.chopped(4) + QStringLiteral(" (%1)").arg(number) + outputPath.right(4);
}

}  // namespace

QString FreeOutputPath(const RunOutputs& outputs, const QString& outputPath) {
    // With nothing written yet, no file needs to be examined.
    if (outputs.written.empty())
        return outputPath;
    QString path = outputPath;
    // Each candidate is compared by identity, so on a case-insensitive file system "A.jpg" counts
    // as written when "a.jpg" was; numbering starts at 2 and is always built from the original
    // name.
    for (int number = 2; WrittenByThisRun(outputs, path); ++number)
        path = Numbered(outputPath, number);
    return path;
}

QString WriteResult(RunOutputs& outputs, const QString& sourcePath, const QString& outputPath,
                    const std::function<void(const QString& path)>& write) {
    const QString path = FreeOutputPath(outputs, outputPath);
    RefuseUnfitOutput(path);  // also a numbered name that the file system cannot hold
    struct stat info {};
    // A folder in the way is left alone: writing over it fails with its own error.
    if (Identify(path, info) && !S_ISDIR(info.st_mode) &&
        !imaging::HasProgramMark(QFile::encodeName(path).toStdString())) {
        try {
            trash::MoveToTrash(path);
        } catch (const errors::ErrorRecord& failure) {
            errors::Raise(failure.number, failure.description +
                                              QStringLiteral(". Pictavor did not write it, so it is kept, and %1 "
                                                             "is not converted.")
                                                  .arg(files::GetFileNamePart(sourcePath)));
        }
        // Recorded only after the move succeeded, so the summary lists only files that were
        // actually moved.
        outputs.trashed << path;
    }
    write(path);
    // The identity is read after writing, since the writer may have made a new file; when nothing
    // exists there, nothing is recorded.
    if (Identify(path, info))
        outputs.written.insert({info.st_dev, info.st_ino});
    if (path != outputPath)
        outputs.renamed << QStringLiteral("%1 → %2").arg(sourcePath, files::GetFileNamePart(path));
    return path;
}

QString Summary(const RunOutputs& outputs) {
    QStringList lines;
    for (const QString& line : outputs.renamed)
        lines << QStringLiteral("Renamed: ") + line;
    for (const QString& path : outputs.trashed)
        lines << QStringLiteral("Moved to the trash: ") + path;
    if (lines.isEmpty())
        return {};
    // Example: 25 renames and 3 trashed files give 28 lines, cut to the first 20 plus "… and 8
    // more."; renames come first, so trashed lines are the ones dropped.
    const qsizetype more = lines.size() - kSummaryLines;
    if (more > 0) {
        lines.resize(kSummaryLines);
        lines << QStringLiteral("… and %1 more.").arg(more);
    }
    QString heading;
    if (!outputs.renamed.isEmpty() && !outputs.trashed.isEmpty())
        heading = QStringLiteral(
            "Results named like an earlier result of this run got a number, and files at output paths that "
            "Pictavor had not written were moved to the trash:");
    else if (!outputs.renamed.isEmpty())
        heading = QStringLiteral("Results named like an earlier result of this run got a number:");
    else
        heading = QStringLiteral("Files at output paths that Pictavor had not written were moved to the trash:");
    return heading + QStringLiteral("\n\n") + lines.join(u'\n');
}

}  // namespace routes
