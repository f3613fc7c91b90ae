// Pointer rules: a hand over the push buttons, the default pointer over the window's background,
// frames, options and text box. The hourglass of a long operation is never replaced.

#include "shell/form1.h"

#include <QCursor>
#include <QPixmap>

void Form1::PushButton_MouseMove() {
    if (IsBusy())
        return;
    if (testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::BitmapCursor)
        return;  // the hand already
    if (HandPointerImage.isNull())
        setCursor(Qt::ArrowCursor);  // a custom pointer without an image shows the arrow
    else
        setCursor(QCursor(QPixmap::fromImage(HandPointerImage), HandPointerHotSpot.x(),
                          HandPointerHotSpot.y()));
}

void Form1::Background_MouseMove() {
    if (IsBusy())
        return;
    SetDefaultPointer();
}
