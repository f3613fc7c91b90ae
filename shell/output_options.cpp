// Output options: the save mode, the output folder and the JPEG quality, each stored the moment
// it changes.

#include "shell/output_options.h"

#include "platform/folder_picker.h"
#include "platform/guarded_handler.h"
#include "shell/form1.h"
#include "platform/settings_store.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

namespace options {

QString QualityCaption(int quality) {
    return QStringLiteral("Output JPG image quality: ") + QString::number(quality) + u'%';
}

}  // namespace options

namespace {

inline constexpr char kBrowseTag[] = "Jorvane2021/08/31.Form1.PushButton6_Click";

}  // namespace

// Option2 is also routed here. Both states are stored because selecting one deselects the other,
// and Frame2, which holds Text1 and PushButton6, is usable only while Option1 is selected.
void Form1::Option1_Click() {
    settings::Save(settings::Key::Option1, settings::BooleanText(Option1->isChecked()));
    settings::Save(settings::Key::Option2, settings::BooleanText(Option2->isChecked()));
    Frame2->setEnabled(Option1->isChecked());
}

void Form1::Option2_Click() { Option1_Click(); }

void Form1::Text1_Change() { settings::Save(settings::Key::Text1, Text1->text()); }

// The caption and the stored quality both follow every value change, so the next start reads back
// the last value shown.
void Form1::Slider1_Change() {
    Frame3->setTitle(options::QualityCaption(Slider1->value()));
    settings::Save(settings::Key::Slider1, QString::number(Slider1->value()));
}

// Each step is guarded, so a failure goes on to the next step. A failed read leaves remembered
// empty, and a failed or cancelled dialog leaves folder empty, which ends the handler before
// anything is stored.
void Form1::PushButton6_Click() {
    guard::GuardedHandler browse(Dialogs, QString::fromLatin1(kBrowseTag));
    QString remembered;
    QString folder;
    browse.Do(100, [&] { remembered = settings::Read(settings::Key::LastFolderDot); });
    browse.Do(100, [&] {
        folder = folders::BrowseForFolder(Dialogs, QStringLiteral("Please select folder:"), remembered);
    });
    if (browse.If(102, [&] { return folder.isEmpty(); }))
        return;
    browse.Do(104, [&] { settings::Save(settings::Key::LastFolderDot, folder); });
    // Text1 always ends with a slash: "/home/a/out" becomes "/home/a/out/", while "/" stays as it
    // is.
    if (browse.If(104, [&] { return !folder.endsWith(u'/'); }))
        browse.Do(106, [&] { Text1->setText(folder + u'/'); });
    else
        browse.Do(108, [&] { Text1->setText(folder); });
}
