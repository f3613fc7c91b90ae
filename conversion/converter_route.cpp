/*
 * Builds the converter tool's command line and runs one source through the tool inside the run's
 * folder. ConvertViaNConvert writes the tool into the folder and copies the source there under the
 * input's temporary name. It then runs the tool on that copy, stores temp.jpg as the output and
 * deletes the copy, the result and the tool. Each step goes through the guarded handler under a
 * statement number shifted by the input's lineOffset, so the PNG and NEF uses get different
 * numbers.
 */
#include "conversion/converter_route.h"

#include "conversion/route_failure.h"
#include "conversion/route_values.h"
#include "conversion/store_result.h"
#include "conversion/tool_resources.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_write.h"
#include "platform/guarded_handler.h"
#include "platform/path_text.h"
#include "platform/process_runner.h"
#include "platform/progress_bar.h"

namespace routes {

QString ConverterCommandLine(const QString& folder, int quality, const QString& inputPath, int page) {
    // The tool path and the input are each quoted by QuoteArgument. For quality 85 and page 3, the
    // text between them reads " -q 85 -out jpeg -page 3 ".
    QString line = process::QuoteArgument(folder + QString::fromLatin1(tools::kConverterFile)) +
                   QStringLiteral(" -q ") + QString::number(quality) + QStringLiteral(" -out jpeg ");
    if (page > 0)
        line += QStringLiteral("-page %1 ").arg(page);
    return line + process::QuoteArgument(inputPath);
}

process::ProgressContext ProgressOf(const RouteValues& values) {
    process::ProgressContext progress;
    progress.control = values.progressBar;
    // The text and value are read from the bar when this is called, so the context holds the bar
    // as it stands at the start of the wait.
    progress.statusText = progress::Text(values.progressBar);
    progress.baseValue = progress::Value(values.progressBar);
    progress.itemCount = values.itemCount;
    return progress;
}

void ConvertViaNConvert(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                        RunOutputs& outputs,
                        const QString& sourcePath, const QString& outputPath, const ConverterInput& input) {
    const int o = input.lineOffset;
    const QString name = files::GetFileNamePart(sourcePath);
    QString tempInput;
    QString tempResult;

    run.Do(142 + o, [&] { tools::EnsureTool(runFolder, tools::kConverterResource, QString::fromLatin1(tools::kConverterFile)); });
    run.Do(144 + o, [&] { tempInput = runFolder + QString::fromLatin1(input.tempInputName); });
    run.Do(146 + o, [&] { tempResult = runFolder + QStringLiteral("/temp.jpg"); });
    run.Do(148 + o, [&] {
        try {
            files::CopyFileOrRaise(sourcePath, tempInput);
        } catch (const errors::ErrorRecord& failure) {
            // A failed copy becomes a no-result failure that names the source and carries the copy
            // error's description.
            RaiseNoResult(name, QStringLiteral("it cannot be copied (%1)").arg(failure.description));
        }
    });
    // Conversion runs only when the copy exists. Otherwise the steps go straight to removing the
    // tool.
    if (run.If(166 + o, [&] { return files::IsExistingFile(tempInput); })) {
        QString commandLine;
        run.Do(168 + o, [&] { commandLine = ConverterCommandLine(runFolder, values.quality, tempInput); });
        run.Do(170 + o, [&] {
            process::Captured said;
            // The exit code is not checked itself. A missing temp.jpg is what counts as failure,
            // and the captured error line and exit code only build the reason.
            const qint32 exitCode = process::RunAndWait(commandLine, 0, ProgressOf(values), &said);
            if (!files::IsExistingFile(tempResult))
                RaiseNoResult(name, ConverterReason(said.errorLine, exitCode, tempInput, name));
        });
        // Checked again so that storing and deleting the result happen only when temp.jpg exists.
        if (run.If(172 + o, [&] { return files::IsExistingFile(tempResult); })) {
            run.Do(174 + o, [&] { StoreResult(outputs, sourcePath, tempResult, outputPath); });
            run.Do(176 + o, [&] { files::DeleteFileSafe(tempResult); });
        }
        run.Do(178 + o, [&] { files::DeleteFileSafe(tempInput); });
    }
    // The tool is deleted at the end of every call, so the next call's EnsureTool step writes it
    // into the folder again.
    run.Do(180 + o, [&] { files::DeleteFileSafe(runFolder + QString::fromLatin1(tools::kConverterFile)); });
}

}  // namespace routes
