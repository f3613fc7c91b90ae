#pragma once
// Where the results of a source go.

#include <QString>

class Form1;

namespace routes {

// The output folder followed by the source's base name, without an extension: the folder of
// Text1, or the source's own folder when "same folder as source" alone is chosen. Options and
// Text1 are read now. Not yet collapsed.
QString BaseOutputPath(const Form1& form, const QString& sourcePath);

}  // namespace routes
