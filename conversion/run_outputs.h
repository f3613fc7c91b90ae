#pragma once
// The results of one run: which files it has written, so that no result replaces another of
// the same run, and what it did about the names and files in its results' way, for the box at
// the run's end. A file at an output path that the program did not write (it lacks the mark of
// imaging/program_mark.h) goes to the desktop trash before a result takes its place; an earlier
// run's result is replaced.

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <utility>

#include <sys/types.h>

namespace routes {

struct RunOutputs {
    // The files written, by device and inode: two names that the file system takes for one file
    // are one, whatever their case.
    std::set<std::pair<dev_t, ino_t>> written;
    // What the box at the run's end lists, in the order it happened.
    QStringList renamed;
    QStringList trashed;
};

// Where a result meant for outputPath (ending in ".jpg") goes: outputPath itself, unless this
// run wrote the file there; then the first of "<name> (2).jpg", "<name> (3).jpg", ... that it
// did not write.
QString FreeOutputPath(const RunOutputs& outputs, const QString& outputPath);

// Stores the result of sourcePath that is meant for outputPath: picks the path by
// FreeOutputPath, moves an unmarked file there to the trash, then calls write(path) and records
// what it wrote. Returns the path written. When the path picked is one the file system cannot
// hold (RefuseUnfitOutput), or the trash cannot take the file in the way, raises with the file
// and the reason and writes nothing; errors of write pass through.
QString WriteResult(RunOutputs& outputs, const QString& sourcePath, const QString& outputPath,
                    const std::function<void(const QString& path)>& write);

// The text of the box that ends a run which renamed a result or moved a file to the trash (at
// most 20 lines of them, then how many more); empty when it did neither.
QString Summary(const RunOutputs& outputs);

}  // namespace routes
