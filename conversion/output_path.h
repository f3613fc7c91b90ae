#pragma once
// Where the results of a source go.

#include <QString>

namespace routes {

// The output choice of the window: the output folder (Text1) and the two options.
struct OutputRule {
    QString folder;               // Text1
    bool toFolder = true;         // Option1: "the folder above"
    bool toSourceFolder = false;  // Option2: "same folder as source"
};

// The output folder followed by the source's base name, without an extension: rule.folder, or
// the source's own folder when "same folder as source" alone is chosen. Not yet collapsed.
QString BaseOutputPath(const OutputRule& rule, const QString& sourcePath);

// Raises 52 "Cannot write <name>: ..." when the file system cannot hold a result at outputPath:
// its name is longer than 255 bytes or its path longer than 4095. Such a result is this
// item's (or page's) failure, reported like any other, never a file silently missing.
void RefuseUnfitOutput(const QString& outputPath);

}  // namespace routes
