#pragma once
// The example files in the folder "Samples" beside the program: their list is recorded once,
// scrambled, under the setting `Snapshot`, and "Load Sample/Example Files" adds them back.

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;

namespace samples {

// The sample folder of a program folder: programFolder + "/Samples".
QString SampleFolder(const QString& programFolder);

// The full paths of the files in the sample folder, in listing order, joined with "|"; the
// empty text when the folder has no files or does not exist. Raises when the folder exists but
// cannot be listed.
QString SampleListText(const QString& programFolder);

// Stores the scrambled sample list text under `Snapshot`.
void RecordSampleSnapshot(const QString& programFolder);

// The paths of the stored sample list, unscrambled; none when nothing is stored.
QStringList StoredSamplePaths();

// Appends each stored sample path that exists and is not in list yet, then asks (a box titled
// appTitle over owner) whether to open the sample folder and, on Yes, opens the current sample
// folder of programFolder.
void LoadSampleFiles(QTreeWidget* list, const dialogs::DialogHost& host, const QString& appTitle,
                     const QString& programFolder, QWidget* owner);

}  // namespace samples
