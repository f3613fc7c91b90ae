#pragma once
// Test helpers for the application shell: a loaded main window.

#include "support/test_support.h"

#include <QString>

class Form1;

namespace testsupport {

// Runs the window's start-up with scripted dialogs, programFolder as the program's folder and a
// home-page draw of draw (a uniform value; 0.5 draws 51, which opens nothing).
void LoadForm(Form1& form, ScriptedDialogs& dialogs, const QString& programFolder, double draw = 0.5);

}  // namespace testsupport
