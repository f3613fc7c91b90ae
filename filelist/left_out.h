#pragma once
// What a filling of the list left out because the file system holds it under a name that is
// not text or a path too long to be handed back, counted so that it can be said in one box.

#include "platform/dialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace leftout {

enum class Reason { NotText, TooLong };

// How many files and folders were left out, by reason; the first few by their bytes.
struct LeftOut {
    int files[2] = {0, 0};    // by Reason
    int folders[2] = {0, 0};  // by Reason
    QList<QByteArray> firstFew;  // whole paths; folders end in "/"
};

// Counts one file (or one folder, with everything in it) left out; rawPath is its path as the
// file system holds it.
void Note(LeftOut& leftOut, Reason reason, bool folder, const QByteArray& rawPath);

bool IsEmpty(const LeftOut& leftOut);

// The box's text: how many were left out and why, then the first few paths (each shown with
// its undecodable bytes as \xNN, a long one shortened in the middle).
QString MessageText(const LeftOut& leftOut);

// A plain message box with MessageText, titled title, when anything was left out.
void Report(const dialogs::DialogHost& host, const LeftOut& leftOut, const QString& title);

// For a path given whole (chosen in the file dialog or the folder picker, or dropped), as the
// file system holds it: true when it can be added (its bytes are text and it fits; a folder's
// path with its final "/"). Otherwise notes it and answers false.
bool Admit(LeftOut& leftOut, const QByteArray& rawPath, bool folder);

}  // namespace leftout
