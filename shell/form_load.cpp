// Start-up: runs once before the window is shown. Every step is guarded, so a failing step
// shows the application error box and start-up goes on with the next one.

#include "filelist/sample_files.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/guarded_handler.h"
#include "shell/app_title.h"
#include "picture/cursor_file.h"
#include "shell/form1.h"
#include "shell/home_page.h"
#include "shell/output_options.h"
#include "platform/settings_store.h"
#include "shell/skin.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

namespace {

inline constexpr char kLoadTag[] = "Jorvane2021/08/31.Form1.Form_Load";

// Sets an option button's state. Selecting one deselects the others of its group, as a click
// does; deselecting may leave the group with none selected, which a click never can.
void SetSelected(QRadioButton* option, bool selected) {
    if (selected || !option->isChecked()) {
        option->setChecked(selected);
        return;
    }
    const bool exclusive = option->autoExclusive();
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(exclusive);
}

}  // namespace

void Form1::Form_Load() {
    guard::GuardedHandler load(Dialogs, QString::fromLatin1(kLoadTag));

    load.Do(100, [&] { setWindowTitle(QString::fromLatin1(apptitle::kProductTitle)); });
    load.Do(100, [&] { setWindowIcon(QIcon(QStringLiteral(":/pictavor/pictavor.png"))); });
    load.Do(100, [&] { AppTitle = apptitle::Shorten(QString::fromLatin1(apptitle::kProductTitle)); });

    load.Do(102, [&] { skin::ApplySkin(this, ProgramFolder); });

    const QString handPath = ProgramFolder + QStringLiteral("/HAND-M.CUR");
    if (load.If(104, [&] { return files::FileExists(handPath); })) {
        load.Do(106, [&] {
            const picture::CursorImage hand = picture::LoadCursorFile(handPath);
            HandPointerImage = hand.image;
            HandPointerHotSpot = hand.hotSpot;
        });
    }

    load.Do(108, [&] { homepage::MaybeOpenHomePage(Dialogs, RandomSource); });

    // The sample-file record: made while none is stored, so a start whose sample folder was
    // empty or missing tries again at the next start.
    if (load.If(110, [&] { return settings::Read(settings::Key::Snapshot).isEmpty(); }))
        load.Do(110, [&] { samples::RecordSampleSnapshot(ProgramFolder); });
    if (load.If(130, [&] { return settings::Read(settings::Key::Snapshot).isEmpty(); }))
        load.Do(130, [&] { samples::RecordSampleSnapshot(ProgramFolder); });

    // 132 and 134 (the list's one column, its caption and width) are set where the window is built.

    load.Do(136, [&] { Text1->setText(settings::Read(settings::Key::Text1, files::GetDesktopFolder())); });
    load.Do(138, [&] { SetSelected(Option1, settings::ToBoolean(settings::Read(settings::Key::Option1, QStringLiteral("1")))); });
    load.Do(140, [&] { SetSelected(Option2, settings::ToBoolean(settings::Read(settings::Key::Option2, QStringLiteral("0")))); });
    if (load.If(142, [&] { return Option1->isChecked(); }))
        load.Do(144, [&] { Frame2->setEnabled(true); });
    else
        load.Do(146, [&] { Frame2->setEnabled(false); });
    load.Do(148, [&] {
        const qint32 quality = settings::ToWholeNumber(settings::Read(settings::Key::Slider1, QStringLiteral("85")));
        if (quality < Slider1->minimum() || quality > Slider1->maximum())
            errors::Raise(380, QStringLiteral("Invalid property value"));
        Slider1->setValue(quality);
    });
    load.Do(150, [&] { Frame3->setTitle(options::QualityCaption(Slider1->value())); });
}
