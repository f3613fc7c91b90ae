#include "conversion/output_path.h"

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

}  // namespace routes
