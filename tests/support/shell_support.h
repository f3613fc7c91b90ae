#pragma once
// Test helpers for the application shell: an isolated settings store and a loaded main window.

#include "support/test_support.h"

#include <QString>
#include <QTemporaryDir>

class Form1;

namespace testsupport {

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

// Runs the window's start-up with scripted dialogs, programFolder as the program's folder and a
// home-page draw of draw (a uniform value; 0.5 draws 51, which opens nothing).
void LoadForm(Form1& form, ScriptedDialogs& dialogs, const QString& programFolder, double draw = 0.5);

}  // namespace testsupport
