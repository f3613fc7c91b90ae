#include "shell/app_title.h"

namespace apptitle {

namespace {

constexpr qsizetype kLongestTitle = 40;

// Cuts the text from its last blank to the end; false when there is no blank.
bool CutLastWord(QString& title) {
    const qsizetype blank = title.lastIndexOf(u' ');
    if (blank < 0)
        return false;
    title.truncate(blank);
    return true;
}

}  // namespace

QString Shorten(const QString& productTitle) {
    QString title = productTitle;
    if (!CutLastWord(title))
        return productTitle;
    while (title.size() > kLongestTitle && CutLastWord(title)) {
    }
    return title.isEmpty() ? productTitle : title;
}

}  // namespace apptitle
