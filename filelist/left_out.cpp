/*
 * Tallies what a filling of the list leaves out and turns the tally into one message. Note counts
 * each entry by reason and by file or folder, keeping the first few paths; Admit checks a whole
 * given path and calls Note when it fails. MessageText builds the box text from the counts and
 * kept paths, and Report shows it only when IsEmpty finds some count above zero.
 */
#include "filelist/left_out.h"

#include "platform/path_limits.h"

namespace leftout {

namespace {

// Only this many paths are kept in firstFew; later ones are counted but not listed.
inline constexpr qsizetype kShownPaths = 5;

// Slot of reason in the files and folders arrays: NotText 0, TooLong 1.
int Index(Reason reason) { return reason == Reason::NotText ? 0 : 1; }

QString Counted(int count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

// "2 files and 1 folder", "1 file", "3 folders".
QString FilesAndFolders(int files, int folders) {
    QStringList parts;
    if (files > 0)
        parts << Counted(files, "file", "files");
    if (folders > 0)
        parts << Counted(folders, "folder", "folders");
    return parts.join(QStringLiteral(" and "));
}

}  // namespace

void Note(LeftOut& leftOut, Reason reason, bool folder, const QByteArray& rawPath) {
    ++(folder ? leftOut.folders : leftOut.files)[Index(reason)];
    if (leftOut.firstFew.size() < kShownPaths)
        leftOut.firstFew.append(rawPath);
}

bool IsEmpty(const LeftOut& leftOut) {
    for (int i = 0; i < 2; ++i) {
        if (leftOut.files[i] > 0 || leftOut.folders[i] > 0)
            return false;
    }
    return true;
}

QString MessageText(const LeftOut& leftOut) {
    const int files = leftOut.files[0] + leftOut.files[1];
    const int folders = leftOut.folders[0] + leftOut.folders[1];
    QString text = FilesAndFolders(files, folders) + QStringLiteral(" could not be added to the list.\n\n");
    const int notText = Index(Reason::NotText);
    if (leftOut.files[notText] + leftOut.folders[notText] > 0) {
        text += QStringLiteral("Names that are not valid UTF-8 text: ") +
                FilesAndFolders(leftOut.files[notText], leftOut.folders[notText]) + QStringLiteral(".\n");
    }
    const int tooLong = Index(Reason::TooLong);
    if (leftOut.files[tooLong] + leftOut.folders[tooLong] > 0) {
        text += QStringLiteral("Paths longer than %1 bytes: ").arg(pathlimits::kPathMax - 1) +
                FilesAndFolders(leftOut.files[tooLong], leftOut.folders[tooLong]) + QStringLiteral(".\n");
    }
    if (folders > 0)
        text += QStringLiteral("A folder is left out with everything in it.\n");
    text += u'\n';
    for (const QByteArray& rawPath : leftOut.firstFew)
        text += pathlimits::Shortened(pathlimits::Printable(rawPath)) + u'\n';
    // Paths counted but not kept are summed up: seven noted with five kept gives "and 2 more".
    if (files + folders > leftOut.firstFew.size())
        text += QStringLiteral("and %1 more\n").arg(files + folders - leftOut.firstFew.size());
    // Drops the last newline, so the text ends with its final line.
    text.chop(1);
    return text;
}

void Report(const dialogs::DialogHost& host, const LeftOut& leftOut, const QString& title) {
    if (!IsEmpty(leftOut))
        dialogs::MsgBox(host, MessageText(leftOut), title);
}

bool Admit(LeftOut& leftOut, const QByteArray& rawPath, bool folder) {
    // A folder gets its "/" before the checks, so the length tested and the path noted both
    // include it.
    const QByteArray path = folder && !rawPath.endsWith('/') ? rawPath + '/' : rawPath;
    if (!pathlimits::IsText(path)) {
        Note(leftOut, Reason::NotText, folder, path);
        return false;
    }
    if (!pathlimits::PathFits(QByteArrayView(path))) {
        Note(leftOut, Reason::TooLong, folder, path);
        return false;
    }
    return true;
}

}  // namespace leftout
