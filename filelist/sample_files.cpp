// "Load Sample/Example Files" and the record of the sample files that it reads.

#include "filelist/sample_files.h"

#include "filelist/list_items.h"
#include "filelist/sample_scramble.h"
#include "platform/dialogs.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/guarded_handler.h"
#include "platform/shell_open.h"
#include "shell/form1.h"
#include "platform/settings_store.h"

#include <QTreeWidget>

namespace samples {

namespace {

inline constexpr char kLoadSamplesTag[] = "Jorvane2021/08/31.Form1.PushButton5_Click";
inline constexpr char kOpenFolderQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";
inline constexpr qint32 kShowNormal = 5;

}  // namespace

// The path is only joined, never checked or created, so SampleListText and LoadSampleFiles derive
// the same folder from one programFolder.
QString SampleFolder(const QString& programFolder) { return programFolder + QStringLiteral("/Samples"); }

QString SampleListText(const QString& programFolder) {
    const QString folder = SampleFolder(programFolder);
    // A program without its sample folder simply has no samples.
    if (!files::IsFolder(folder))
        return QString();
    QStringList paths;
    // Each listed name becomes a full path so the stored list can be used without knowing the
    // folder; files a.txt and b.txt under /opt/p give "/opt/p/Samples/a.txt|/opt/p/Samples/b.txt".
    for (const QString& name : files::ListFilesByPattern(folder, QStringLiteral("*.*")))
        paths.append(folder + u'/' + name);
    // An empty folder gives the empty text, the same as a missing one, and StoredSamplePaths
    // splits on the same "|".
    return paths.join(u'|');
}

void RecordSampleSnapshot(const QString& programFolder) {
    // Each call replaces what was stored before; an empty list is still saved, and the walk over
    // no bytes leaves it empty.
    const QString scrambled = ScrambleText(SampleListText(programFolder), QString::fromLatin1(kKeyWord));
    settings::Save(settings::Key::Snapshot, scrambled);
}

QStringList StoredSamplePaths() {
    const QString text = UnscrambleText(settings::Read(settings::Key::Snapshot), QString::fromLatin1(kKeyWord));
    // This early return is needed because splitting the empty text would give one empty path
    // instead of none.
    if (text.isEmpty())
        return {};
    return text.split(u'|');
}

void LoadSampleFiles(QTreeWidget* list, const dialogs::DialogHost& host, const QString& appTitle,
                     const QString& programFolder, QWidget* owner) {
    // added is checked as well as the list, so a path that appears twice in the snapshot is
    // appended once, and samples deleted since the snapshot are dropped by the existence test.
    QStringList added;
    for (const QString& path : StoredSamplePaths()) {
        if (files::FileExists(path) && !files::ListContains(list, path) && !added.contains(path))
            added.append(path);
    }
    filelist::AppendItems(list, added);

    // The question is asked even when nothing was added, and the appended items stay whatever the
    // answer.
    const dialogs::Answer answer = dialogs::MsgBox(host, QString::fromLatin1(kOpenFolderQuestion), appTitle,
                                                   dialogs::Buttons::YesNo, dialogs::Icon::Question);
    if (answer != dialogs::Answer::Yes)
        return;
    // The folder itself is opened; what the desktop answers is not looked at.
    shellopen::ShellOpenDocument(host, SampleFolder(programFolder) + u'/', kShowNormal, QString(),
                                 QStringLiteral("/"), QString(), owner, nullptr);
}

}  // namespace samples

void Form1::PushButton5_Click() {
    // The lambda captures by reference, which holds because Do runs it within this handler's call.
    guard::GuardedHandler load(Dialogs, QString::fromLatin1(samples::kLoadSamplesTag));
    load.Do(100, [&] { samples::LoadSampleFiles(ListView1, Dialogs, AppTitle, ProgramFolder, this); });
}
