#pragma once
// Shared test helpers: scripted dialogs, an isolated temporary folder and settings store, with
// the picture helpers.

#include "platform/dialogs.h"
#include "support/picture_support.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Records every box that was shown and answers from a queue (OK, or the first queued answer).
struct ScriptedDialogs {
    QList<dialogs::MessageBoxRequest> shownBoxes;
    QList<dialogs::Answer> answers;
    QList<dialogs::InputBoxRequest> shownInputs;
    QStringList inputAnswers;
    QStringList openedUrls;
    QList<QStringList> openFilesAnswers;
    QStringList folderAnswers;

    dialogs::DialogHost Host();
};

// Points TEMP at a fresh folder for the lifetime of the object and restores it afterwards.
struct IsolatedTemp {
    IsolatedTemp();
    ~IsolatedTemp();
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
    QByteArray previous;
    bool hadPrevious = false;
};

// Points HOME and XDG_DATA_HOME into a fresh folder for the lifetime of the object, so that the
// desktop trash of files in the temporary folders is its own ("<data>/Trash"), and restores them.
struct IsolatedTrash {
    IsolatedTrash();
    ~IsolatedTrash();
    QString dataPath() const { return dir.path() + QStringLiteral("/data"); }
    // The names of the files in the trash, sorted.
    QStringList trashed() const;
    QTemporaryDir dir;
    QByteArray previousHome, previousData;
    bool hadHome = false, hadData = false;
};

// Points the per-user settings store at a fresh, empty folder for the lifetime of the object.
struct IsolatedSettings {
    IsolatedSettings();
    QTemporaryDir dir;
    bool Contains(const QString& key) const;
    // A value as the program's store holds it; the empty text when the key is missing.
    QString Stored(const QString& key) const;
    // Writes a value into the program's store, as an earlier run would have.
    void Store(const QString& key, const QString& value) const;
};

}  // namespace testsupport
