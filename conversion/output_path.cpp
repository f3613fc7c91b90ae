#include "conversion/output_path.h"

#include "platform/path_text.h"
#include "shell/form1.h"

#include <QLineEdit>
#include <QRadioButton>

namespace routes {

QString BaseOutputPath(const Form1& form, const QString& sourcePath) {
    const QString baseName = files::StripExtension(files::GetFileNamePart(sourcePath));
    // Beside the source only when that option alone is chosen; with neither option selected the
    // results go to the folder of Text1, which the run checked to exist.
    if (form.Option2->isChecked() && !form.Option1->isChecked())
        return files::GetFolderPart(sourcePath) + baseName;  // the folder part ends in "/"
    return form.Text1->text() + QStringLiteral("/") + baseName;
}

}  // namespace routes
