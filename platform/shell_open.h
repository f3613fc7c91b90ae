#pragma once
// Opening documents through the desktop: a ".bat" file runs in the batch interpreter, any
// other file, folder or address goes to the desktop's opener.

#include "platform/dialogs.h"
#include "picture/error_record.h"

#include <QString>
#include <optional>

class QWidget;

namespace shellopen {

// The failure record that belongs to a shell result r from 0 to 32 (number, source,
// description), e.g. 2 gives 53 "File not found".
errors::ErrorRecord FailureFor(qint32 r);

// Opens file. Returns the shell's result: above 32 on success; 0 to 32 on failure, in which
// case *failure receives the failure record.
qint32 ShellOpenDocument(const dialogs::DialogHost& host, const QString& file, qint32 show,
                         const QString& parameters, const QString& directory,
                         const QString& operation, QWidget* owner,
                         std::optional<errors::ErrorRecord>* failure);

// Opens file and waits until what the open started has ended, yielding to window events.
// Returns its exit code (0 when the open started nothing of its own, such as a document handed
// to the desktop), or process::kErrorResultBase plus the failure record's number. The shell's
// own failure numbers (0x80040418 plus r) are negative already and come back unchanged. For a
// batch file, *errorLine (when given) receives the last line that its last program wrote on
// standard error.
qint32 ShellOpenAndWait(const dialogs::DialogHost& host, const QString& file, qint32 show,
                        const QString& directory, QString* errorLine = nullptr);

}  // namespace shellopen
