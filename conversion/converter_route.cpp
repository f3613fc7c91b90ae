#include "conversion/converter_route.h"

#include "conversion/tool_resources.h"
#include "platform/file_helpers.h"
#include "platform/file_write.h"
#include "platform/guarded_handler.h"
#include "platform/process_runner.h"
#include "platform/progress_bar.h"
#include "conversion/route_values.h"

namespace routes {

QString ConverterCommandLine(const QString& folder, int quality, const QString& inputPath) {
    return process::QuoteArgument(folder + QString::fromLatin1(tools::kConverterFile)) + QStringLiteral(" -q ") +
           QString::number(quality) + QStringLiteral(" -out jpeg ") + process::QuoteArgument(inputPath);
}

void ConvertViaNConvert(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                        const QString& sourcePath, const QString& outputPath, const ConverterInput& input) {
    const int o = input.lineOffset;
    QString tempInput;
    QString tempResult;

    run.Do(142 + o, [&] { tools::EnsureTool(runFolder, tools::kConverterResource, QString::fromLatin1(tools::kConverterFile)); });
    run.Do(144 + o, [&] { tempInput = runFolder + QString::fromLatin1(input.tempInputName); });
    run.Do(146 + o, [&] { tempResult = runFolder + QStringLiteral("/temp.jpg"); });
    run.Do(148 + o, [&] { files::CopyFileSafe(sourcePath, tempInput); });
    if (run.If(166 + o, [&] { return files::IsExistingFile(tempInput); })) {
        QString commandLine;
        run.Do(168 + o, [&] { commandLine = ConverterCommandLine(runFolder, values.quality, tempInput); });
        run.Do(170 + o, [&] {
            process::ProgressContext progress;
            progress.control = values.progressBar;
            progress.statusText = progress::Text(values.progressBar);
            progress.baseValue = progress::Value(values.progressBar);
            progress.itemCount = values.itemCount;
            process::RunAndWait(commandLine, 0, progress);
        });
        if (run.If(172 + o, [&] { return files::IsExistingFile(tempResult); })) {
            run.Do(174 + o, [&] { files::CopyFileSafe(tempResult, outputPath); });
            run.Do(176 + o, [&] { files::DeleteFileSafe(tempResult); });
        }
        run.Do(178 + o, [&] { files::DeleteFileSafe(tempInput); });
    }
    run.Do(180 + o, [&] { files::DeleteFileSafe(runFolder + QString::fromLatin1(tools::kConverterFile)); });
}

}  // namespace routes
