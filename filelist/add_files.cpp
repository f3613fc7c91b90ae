// Filling the list through the file dialog ("Add Image File(s)") and by dropping files or
// folders on it.

#include "filelist/dialog_result.h"
#include "filelist/drop_data.h"
#include "filelist/folder_scan.h"
#include "filelist/left_out.h"
#include "filelist/list_items.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/guarded_handler.h"
#include "platform/path_limits.h"
#include "shell/form1.h"

#include <QFile>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

inline constexpr char kAddFilesTag[] = "Jorvane2021/08/31.Form1.PushButton1_Click";
inline constexpr char kDialogTitle[] = "Add File(s) - Hold Ctrl or Shift to select multiple files";
inline constexpr char kDialogFilter[] =
    "All Pictures (*.bmp;*.gif;*.ico;*.wmf;*.png;*.tif;*.tiff;*.nef)|"
    "*.bmp;*.gif;*.ico;*.wmf;*.png;*.tif;*.tiff;*.nef|";
inline constexpr char kTooManyFiles[] =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

// A folder, or a link to one, of these bytes.
bool IsFolderEntry(const QByteArray& raw) {
    struct stat st;
    return !raw.isEmpty() && ::stat(raw.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void Form1::PushButton1_Click() {
    guard::GuardedHandler add(Dialogs, QString::fromLatin1(kAddFilesTag));

    dialogs::OpenFilesRequest request;
    add.Do(100, [&] {
        request.initialName = QString();
        request.title = QString::fromLatin1(kDialogTitle);
        request.filter = QString::fromLatin1(kDialogFilter);
    });
    bool tooMany = false;
    QString result;
    add.Do(102, [&] {
        const QStringList chosen = Dialogs.openFiles(request);
        // A selection whose answer does not fit the dialog's buffer gives no answer at all.
        if (!filelist::FitsDialogBuffer(chosen)) {
            dialogs::MsgBox(Dialogs, QString::fromLatin1(kTooManyFiles), AppTitle);
            tooMany = true;
            return;
        }
        result = filelist::DialogResultText(chosen);
    });
    if (tooMany)
        return;
    if (add.If(104, [&] { return result.isEmpty(); }))
        return;
    QStringList paths;
    add.Do(106, [&] { paths = filelist::PathsFromDialogResult(result); });
    // A path that the file system could not take back (a name that is not text, a path too
    // long) is left out and said in one box at the end, as the folder scan does.
    leftout::LeftOut leftOut;
    for (const QString& path : std::as_const(paths)) {
        add.Do(108, [&] {
            if (leftout::Admit(leftOut, pathlimits::EntryBytes(path), false))
                filelist::AppendItem(ListView1, path);
        });
    }
    add.Do(110, [&] { leftout::Report(Dialogs, leftOut, AppTitle); });
}

bool Form1::ListView1_OLEDragOver(const QMimeData* data) const {
    return !filelist::DroppedPaths(data).isEmpty();
}

void Form1::ListView1_OLEDragDrop(const QList<QByteArray>& paths) {
    leftout::LeftOut leftOut;
    filelist::ItemFeed feed;  // files dropped after a folder go in after its files
    feed.list = ListView1;
    for (const QByteArray& given : paths) {
        // A name that reached the drop as text, with U+FFFD in place of its bytes, is found again.
        const QByteArray raw = pathlimits::IsText(given) ? pathlimits::EntryBytes(QFile::decodeName(given)) : given;
        const bool isFolder = IsFolderEntry(raw);
        if (!leftout::Admit(leftOut, raw, isFolder))
            continue;
        const QString dropped = QFile::decodeName(raw);
        if (!isFolder) {
            filelist::Feed(feed, {dropped});
            continue;
        }
        // Each dropped folder is scanned with a list of its own; each of its folders' files go
        // into the list as soon as the scan has read that folder.
        QString folder = dropped;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        QStringList folderList{folder + u'/'};
        const auto listFolder = [&](const QString& entry, const files::FolderEntries* read) {
            try {
                filelist::Feed(feed, folderscan::AcceptedFiles(entry, QStringLiteral("*.*"), read, &leftOut));
            } catch (const errors::ErrorRecord&) {
                // the folder went away or became unreadable since the scan: its files are left out
            }
        };
        folderscan::GetSubDirectories2016(folderList, true, Dialogs, listFolder, &leftOut);
    }
    filelist::Flush(feed);
    leftout::Report(Dialogs, leftOut, AppTitle);
}
