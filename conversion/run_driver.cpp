// "Start Converting": walks the file list in order and hands each item to its route.

#include "conversion/converter_route.h"
#include "conversion/output_path.h"
#include "conversion/picture_route.h"
#include "conversion/route_values.h"
#include "conversion/tiff_route.h"
#include "conversion/tool_resources.h"
#include "conversion/routing.h"
#include "conversion/run_outputs.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_write.h"
#include "platform/path_text.h"
#include "platform/guarded_handler.h"
#include "platform/progress_bar.h"
#include "platform/run_folder.h"
#include "shell/form1.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <optional>

namespace {

inline constexpr char kLocationTag[] = "Jorvane2021/08/31.Form1.PushButton2_Click";

QString ItemText(const QTreeWidget* list, int position) {
    const QTreeWidgetItem* item = list->topLevelItem(position - 1);
    if (!item)
        errors::Raise(35600, QStringLiteral("Index out of bounds"));
    return item->text(0);
}

}  // namespace

void Form1::PushButton2_Click() {
    guard::GuardedHandler run(Dialogs, QString::fromLatin1(kLocationTag));

    if (IsConverting)  // 100: a second click while a run is under way does nothing
        return;
    run.Do(102, [&] { IsConverting = true; });

    const auto finish = [&] { run.Do(406, [&] { IsConverting = false; }); };

    if (run.If(106, [&] { return ListView1->topLevelItemCount() == 0; })) {
        run.Do(404, [&] { dialogs::MsgBox(Dialogs, QStringLiteral("No files added."), AppTitle); });
        finish();
        return;
    }
    if (!run.If(108, [&] { return Option2->isChecked() || files::IsFolder(Text1->text()); })) {
        run.Do(402, [&] {
            dialogs::MsgBox(Dialogs, QStringLiteral("Folder does not exist. Please select another folder."),
                            AppTitle);
        });
        finish();
        return;
    }

    // What the routes use of the window, read when an item's turn comes.
    const auto outputRule = [&] {
        return routes::OutputRule{Text1->text(), Option1->isChecked(), Option2->isChecked()};
    };
    const auto routeValues = [&] {
        return routes::RouteValues{Slider1->value(), outputRule(), Dialogs, ProgressBar1,
                                   ListView1->topLevelItemCount()};
    };

    // Every temporary file of the run lives in a folder of its own, removed at the run's end. A
    // temporary folder that cannot hold it ends the run here, with one box.
    std::optional<runfolder::RunFolder> folder;
    int n = 0;
    const bool ready = run.Do(110, [&] {
        folder.emplace(runfolder::Create());
        RunFolderPath = folder->path();
        n = ListView1->topLevelItemCount();
    });
    if (!ready) {
        finish();
        return;
    }
    // What the run has written: a later result never replaces an earlier one of the same run.
    routes::RunOutputs outputs;
    for (int i = 1; i <= n; ++i) {
        QString source;
        QString key;
        QString outputPath;

        run.Do(112, [&] { SetHourglass(); });
        run.Do(114, [&] {
            const int count = ListView1->topLevelItemCount();
            progress::SetValue(ProgressBar1, count > 0 ? static_cast<double>(i) / count * 100 : 100);
        });
        // An item removed while the run yielded cannot be read: report it and go on with the next.
        if (!run.Do(116, [&] { source = ItemText(ListView1, i); }))
            continue;
        run.Do(118, [&] {
            progress::SetText(ProgressBar1, QStringLiteral("Processing: ") + files::GetFileNamePart(source));
        });
        run.Do(120, [] { QCoreApplication::processEvents(); });
        run.Do(122, [&] { key = routes::ExtensionKey(source); });
        run.Do(128, [&] { outputPath = routes::BaseOutputPath(outputRule(), source) + QStringLiteral(".jpg"); });
        run.Do(136, [&] { outputPath = files::CollapseBackslashes(outputPath); });

        const routes::Route route = routes::RouteFor(key);
        // A result whose path the file system cannot hold fails here, in the box, before any
        // work; a numbered name that no longer fits fails where the result is stored.
        if (route != routes::Route::None && !run.Do(136, [&] { routes::RefuseUnfitOutput(outputPath); }))
            continue;
        if (run.If(138, [&] { return route == routes::Route::ConverterPng; })) {
            routes::ConvertViaNConvert(routeValues(), run, folder->path(), outputs, source, outputPath,
                                       routes::kPngInput);
        } else if (run.If(182, [&] { return route == routes::Route::Tiff; })) {
            routes::ConvertTiffPages(routeValues(), run, folder->path(), outputs, source);
        } else if (run.If(324, [&] { return route == routes::Route::ConverterNef; })) {
            routes::ConvertViaNConvert(routeValues(), run, folder->path(), outputs, source, outputPath,
                                       routes::kNefInput);
        } else if (run.If(368, [&] { return route == routes::Route::Picture; })) {
            routes::ConvertViaPictureLoader(CreatorPicture, Slider1->value(), run, outputs, source, outputPath);
        }
    }  // 378

    int line = 380;
    // The tool files that routes may leave in the run's folder, deleted after every run.
    for (const tools::ToolFile& tool : tools::kToolFiles) {
        run.Do(line, [&] { files::DeleteFileSafe(folder->path() + QString::fromLatin1(tool.fileName)); });
        line += 2;
    }
    // Then the run's folder goes with everything still in it.
    folder.reset();
    RunFolderPath.clear();
    run.Do(390, [&] { SetDefaultPointer(); });
    run.Do(392, [&] { progress::SetValue(ProgressBar1, 0); });
    run.Do(394, [&] { progress::SetText(ProgressBar1, QStringLiteral("Progress Bar")); });
    // Results that got a number and files that went to the trash, told once.
    const QString summary = routes::Summary(outputs);
    if (!summary.isEmpty())
        run.Do(398, [&] { dialogs::MsgBox(Dialogs, summary, AppTitle); });
    run.Do(400, [&] { dialogs::MsgBox(Dialogs, QStringLiteral("Done."), AppTitle); });
    finish();
}
