// "Help": the supported formats.

#include "platform/guarded_handler.h"
#include "shell/form1.h"

namespace {

inline constexpr char kHelpTag[] = "Jorvane2021/08/31.Form1.PushButton7_Click";
inline constexpr char kHelpText[] =
    "This software supports PNG, BMP, TIF, TIFF, GIF, ICO, NEF and WMF image file formats.";

}  // namespace

// Failures are reported under kHelpTag with step 100, the form the error boxes use to name the
// handler and line; the box's title is AppTitle, set at start-up.
void Form1::PushButton7_Click() {
    guard::GuardedHandler help(Dialogs, QString::fromLatin1(kHelpTag));
    help.Do(100, [&] { dialogs::MsgBox(Dialogs, QString::fromLatin1(kHelpText), AppTitle); });
}
