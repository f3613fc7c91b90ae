#pragma once
// The file dialog's answer as one text, the form in which its size is limited: one file is its
// path; several are their folder (without final "/", except the root), a NUL, the first name,
// a NUL, the second name, and so on.

#include <QString>
#include <QStringList>

namespace filelist {

// Characters the dialog's answer may take, its final NUL (two after several files) included.
inline constexpr qsizetype kDialogBufferSize = 30000;

// The answer text for the chosen paths; the empty text for none. Paths that do not share one
// folder are given whole after an empty folder part.
QString DialogResultText(const QStringList& paths);

// True when the answer for the chosen paths fits the dialog's buffer.
bool FitsDialogBuffer(const QStringList& paths);

// The paths to append for an answer text: one part unchanged; several as folder + "/" + name,
// through CollapseBackslashes.
QStringList PathsFromDialogResult(const QString& result);

}  // namespace filelist
