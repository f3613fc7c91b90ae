/*
 * Builds the file dialog's NUL-separated answer text from paths, checks its length against the
 * buffer, and splits such a text back into paths.
 */
#include "filelist/dialog_result.h"

#include "platform/path_text.h"

namespace filelist {

namespace {

inline constexpr QChar kNul = QChar(0);

QString FolderOf(const QString& path) {
    QString folder = files::GetFolderPart(path);
    if (folder.size() > 1)
        folder.chop(1);
    return folder;
}

}  // namespace

QString DialogResultText(const QStringList& paths) {
    if (paths.size() <= 1)
        return paths.value(0);
    const QString folder = FolderOf(paths.first());
    bool shared = true;
    // One path in another folder, or one without a file name, makes the folder part empty:
    // "/a/x.png" and "/b/y.png" give NUL "/a/x.png" NUL "/b/y.png".
    for (const QString& path : paths)
        shared = shared && FolderOf(path) == folder && !files::GetFileNamePart(path).isEmpty();
    QString text = shared ? folder : QString();
    for (const QString& path : paths)
        text += kNul + (shared ? files::GetFileNamePart(path) : path);
    return text;
}

bool FitsDialogBuffer(const QStringList& paths) {
    // One NUL ends a single path, and two end several.
    const qsizetype terminators = paths.size() > 1 ? 2 : 1;
    return DialogResultText(paths).size() + terminators <= kDialogBufferSize;
}

QStringList PathsFromDialogResult(const QString& result) {
    const QStringList parts = result.split(kNul);
    // A text without a NUL is one path and is returned as it is.
    if (parts.size() == 1)
        return parts;
    QStringList paths;
    for (qsizetype k = 1; k < parts.size(); ++k)
        paths.append(files::CollapseBackslashes(parts[0] + u'/' + parts[k]));
    return paths;
}

}  // namespace filelist
