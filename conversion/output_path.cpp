#include "conversion/output_path.h"

#include "picture/error_record.h"
#include "platform/path_limits.h"
#include "platform/path_text.h"

namespace routes {

QString BaseOutputPath(const OutputRule& rule, const QString& sourcePath) {
    const QString baseName = files::StripExtension(files::GetFileNamePart(sourcePath));
    // Beside the source only when that option alone is chosen; with neither option selected the
    // results go to the output folder, which the run checked to exist.
    if (rule.toSourceFolder && !rule.toFolder)
        return files::GetFolderPart(sourcePath) + baseName;  // the folder part ends in "/"
    return rule.folder + QStringLiteral("/") + baseName;
}

void RefuseUnfitOutput(const QString& outputPath) {
    const QString name = files::GetFileNamePart(outputPath);
    if (!pathlimits::NameFits(name)) {
        errors::Raise(errors::BadFileName, QStringLiteral("Cannot write %1: its name is longer than %2 bytes")
                                               .arg(pathlimits::Shortened(name))
                                               .arg(pathlimits::kNameMax));
    }
    if (!pathlimits::PathFits(outputPath)) {
        errors::Raise(errors::BadFileName, QStringLiteral("Cannot write %1: its path is longer than %2 bytes")
                                               .arg(pathlimits::Shortened(name))
                                               .arg(pathlimits::kPathMax - 1));
    }
}

}  // namespace routes
