#pragma once
// The example files in the folder "Samples" beside the program: their list is recorded once,
// scrambled, under the setting `Snapshot`, and "Load Sample/Example Files" adds them back.

#include <QString>
#include <QStringList>

class Form1;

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

// Appends each stored sample path that exists and is not in the list yet, then asks whether
// to open the sample folder and, on Yes, opens the program's current sample folder.
void LoadSampleFiles(Form1& form);

}  // namespace samples
