#include "shell/start_files.h"

#include <QDir>
#include <QFileInfo>

namespace startfiles {

StartFiles FromArguments(const QStringList& arguments, const QString& workingFolder) {
    StartFiles start;
    for (const QString& argument : arguments) {
        // An empty name would otherwise stand for the working folder itself.
        const QString path =
            argument.isEmpty() ? QString() : QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
        if (path.isEmpty() || !QFileInfo::exists(path))
            start.missing << argument;
        else
            start.paths << path;
    }
    return start;
}

}  // namespace startfiles
