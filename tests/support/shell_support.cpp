/*
 * Wires scripted dialogs, the program folder and a fixed random draw into the window, then runs
 * its start-up.
 */
#include "support/shell_support.h"

#include "shell/form1.h"

namespace testsupport {

void LoadForm(Form1& form, ScriptedDialogs& dialogs, const QString& programFolder, double draw) {
    form.Dialogs = dialogs.Host();
    form.ProgramFolder = programFolder;
    form.RandomSource = [draw] { return draw; };
    form.Form_Load();
}

}  // namespace testsupport
