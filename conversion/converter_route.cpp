#include "conversion/converter_route.h"

#include "conversion/listed_files.h"
#include "conversion/tool_resources.h"
#include "platform/file_helpers.h"
#include "platform/file_write.h"
#include "platform/guarded_handler.h"
#include "platform/process_runner.h"
#include "platform/progress_bar.h"
#include "platform/temp_folder.h"
#include "conversion/route_values.h"

namespace routes {

QString ConverterCommandLine(const QString& tempFolder, int quality, const QString& inputPath) {
    return process::QuoteArgument(tempFolder + QString::fromLatin1(tools::kConverterFile)) +
           QStringLiteral(" -q ") + QString::number(quality) + QStringLiteral(" -out jpeg ") +
           process::QuoteArgument(inputPath);
}

void ConvertViaNConvert(const RouteValues& values, guard::GuardedHandler& run, const ListedFiles& listed,
                        const QString& sourcePath, const QString& outputPath,
                        const ConverterInput& input) {
    const int o = input.lineOffset;
    QString tempInput;
    QString tempResult;

    run.Do(142 + o, [&] { tools::EnsureTool(tools::kConverterResource, QString::fromLatin1(tools::kConverterFile)); });
    run.Do(144 + o, [&] { tempInput = tempfolder::TempFolder() + QString::fromLatin1(input.tempInputName); });
    run.Do(146 + o, [&] { tempResult = tempfolder::TempFolder() + QStringLiteral("/temp.jpg"); });

    // The fixed names may be the user's own files: a source that lies in the temporary folder
    // under the temporary input's name is converted where it lies and kept; any other listed
    // file under one of the names stops the route, since the copy or the converter would
    // replace it.
    const bool sourceIsInput = SamePlace(sourcePath, tempInput);
    const bool blocked = (!sourceIsInput && IsListed(listed, tempInput)) || IsListed(listed, tempResult);
    if (!blocked) {
        run.Do(148 + o, [&] {
            // A result left by an earlier, interrupted run must not pass for this one's.
            if (!SamePlace(tempResult, outputPath))
                files::DeleteFileSafe(tempResult);
            files::CopyFileSafe(sourcePath, tempInput);
        });
        if (run.If(166 + o, [&] { return files::IsExistingFile(tempInput); })) {
            QString commandLine;
            run.Do(168 + o, [&] {
                commandLine = ConverterCommandLine(tempfolder::TempFolder(), values.quality, tempInput);
            });
            run.Do(170 + o, [&] {
                process::ProgressContext progress;
                progress.control = values.progressBar;
                progress.statusText = progress::Text(values.progressBar);
                progress.baseValue = progress::Value(values.progressBar);
                progress.itemCount = values.itemCount;
                tools::CheckToolIsOurs(tempfolder::TempFolder() + QString::fromLatin1(tools::kConverterFile));
                process::RunAndWait(commandLine, 0, progress);
            });
            if (run.If(172 + o, [&] { return files::IsExistingFile(tempResult); })) {
                run.Do(174 + o, [&] { files::CopyFileSafe(tempResult, outputPath); });
                // When the output path is the temporary result itself, the result stays.
                run.Do(176 + o, [&] {
                    if (!SamePlace(tempResult, outputPath))
                        files::DeleteFileSafe(tempResult);
                });
            }
            run.Do(178 + o, [&] {
                if (!sourceIsInput)
                    files::DeleteFileSafe(tempInput);
            });
        }
    }
    run.Do(180 + o, [&] {
        DeleteUnlessListed(listed, tempfolder::TempFolder() + QString::fromLatin1(tools::kConverterFile));
    });
}

}  // namespace routes
