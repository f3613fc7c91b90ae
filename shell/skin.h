#pragma once
// The skin: an optional Qt style sheet at <program folder>/x/o.cjs that restyles the main window.

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace skin {

// <program folder>/x/o.cjs
QString SkinPath(const QString& programFolder);

// The system's button-face colour.
QColor ButtonFace();

// The window's items that take the skinned background: the option buttons, check boxes and
// frames among its descendants (not text boxes, lists, sliders, push buttons or picture boxes).
QList<QWidget*> BackgroundItems(QWidget* window);

// Raises 5 with a clear description when Qt cannot parse sheet as a style sheet.
void CheckStyleSheet(const QString& sheet);

// Applies the skin when its file exists: the window and its background items get the button
// face, then the sheet is read, checked and set on the window. Returns false when there is no
// skin file. Raises 75 when the file cannot be read and 5 when it cannot be parsed; backgrounds
// already set stay.
bool ApplySkin(QWidget* window, const QString& programFolder);

}  // namespace skin
