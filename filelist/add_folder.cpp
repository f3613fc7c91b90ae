// "Add All Image File(s) In Folder": every file of one extension in a folder and all of its
// subfolders.

#include "filelist/folder_scan.h"
#include "filelist/left_out.h"
#include "filelist/list_items.h"
#include "platform/folder_picker.h"
#include "platform/guarded_handler.h"
#include "platform/path_limits.h"
#include "shell/form1.h"
#include "platform/settings_store.h"

namespace {

inline constexpr char kAddFolderTag[] = "Jorvane2021/08/31.Form1.PushButton3_Click";
inline constexpr char kExtensionPrompt[] =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";
inline constexpr char kFolderPrompt[] = "Please select folder:";
inline constexpr char kDefaultExtension[] = "tif";

}  // namespace

void Form1::PushButton3_Click() {
    guard::GuardedHandler add(Dialogs, QString::fromLatin1(kAddFolderTag));

    QString answer;
    add.Do(100, [&] {
        answer = Dialogs.inputBox(dialogs::InputBoxRequest{
            QString::fromLatin1(kExtensionPrompt), AppTitle,
            settings::Read(settings::Key::Extension, QString::fromLatin1(kDefaultExtension))});
    });
    if (add.If(102, [&] { return answer.isEmpty(); }))
        return;
    add.Do(104, [&] { settings::Save(settings::Key::Extension, answer); });

    QString folder;
    add.Do(106, [&] {
        folder = folders::BrowseForFolder(Dialogs, QString::fromLatin1(kFolderPrompt), settings::Read(settings::Key::LastFolder));
    });
    if (add.If(108, [&] { return folder.isEmpty(); }))
        return;
    add.Do(110, [&] { settings::Save(settings::Key::LastFolder, folder); });

    add.Do(112, [&] { SetHourglass(); });
    // The chosen folder as the file system holds it: a name that is not text cannot be scanned.
    leftout::LeftOut leftOut;
    QStringList folderList;
    add.Do(114, [&] {
        if (leftout::Admit(leftOut, pathlimits::EntryBytes(folder), true))
            folderList = QStringList{folder + u'/'};
    });

    // Each folder's files go into the list as soon as the scan has read the folder.
    const QString pattern = QStringLiteral("*.") + answer;
    filelist::ItemFeed feed;
    feed.list = ListView1;
    const auto listFolder = [&](const QString& entry, const files::FolderEntries* read) {
        add.Do(118, [&] { filelist::Feed(feed, folderscan::AcceptedFiles(entry, pattern, read, &leftOut)); });
    };
    add.Do(116, [&] {
        if (!folderList.isEmpty())
            folderscan::GetSubDirectories2016(folderList, true, Dialogs, listFolder, &leftOut);
    });
    add.Do(122, [&] { filelist::Flush(feed); });
    add.Do(124, [&] { SetDefaultPointer(); });
    add.Do(126, [&] { leftout::Report(Dialogs, leftOut, AppTitle); });
}
