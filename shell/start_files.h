#pragma once
// Files and folders named on the command line (the desktop's "Open With" passes them so): they
// go on the list when the window opens, as a drop of them would put them there.

#include <QString>
#include <QStringList>

namespace startfiles {

struct StartFiles {
    QStringList paths;    // absolute and clean, in the order given
    QStringList missing;  // the arguments that name nothing (an empty one included), as given
};

// The arguments after the program's name, once Qt has taken its own options; relative names are
// taken from the working folder.
StartFiles FromArguments(const QStringList& arguments, const QString& workingFolder);

}  // namespace startfiles
