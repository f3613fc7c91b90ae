#include "conversion/tiff_route.h"

#include "conversion/converter_route.h"
#include "conversion/output_path.h"
#include "conversion/route_failure.h"
#include "conversion/route_values.h"
#include "conversion/store_result.h"
#include "conversion/tool_resources.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/file_write.h"
#include "platform/path_text.h"
#include "platform/guarded_handler.h"
#include "platform/process_runner.h"
#include "platform/shell_open.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace routes {

namespace {

void WriteMarker(const QString& folder) {
    files::WriteTextFile(QStringLiteral("Pictavor"), folder + QString::fromLatin1(kMarkerName));
}

// Statement numbers of converting one page and storing its result.
struct StoreLines {
    int marker, run, present, copy, remove, next;
};
inline constexpr StoreLines kPageLines{252, 256, 274, 278, 280, 282};
// The same for converting a page from the whole working copy, when its page file gave no result.
inline constexpr StoreLines kWholeCopyLines{288, 290, 308, 310, 312, 314};

// The name the converter gives its result, without ".jpg": the input's name without its last
// extension. ("scan.old.tif" gives "scan.old": looking for "scan" would miss the result.)
QString ResultStem(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

bool UnsafeInBatchLine(QChar c) {
    return c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 128 && c.unicode() < 160) ||
           c == u'"' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The number of pages of the working copy as the converter counts them. Raises with the
// converter's reason when it cannot read the file.
int PageCount(const RouteValues& values, const QString& folder, const QString& workingCopy, const QString& sourceName) {
    const QString line = process::QuoteArgument(folder + QString::fromLatin1(tools::kConverterFile)) +
                         QStringLiteral(" -page-count ") + process::QuoteArgument(workingCopy);
    process::Captured said;
    const qint32 exitCode = process::RunAndWait(line, 0, ProgressOf(values), &said);
    bool ok = false;
    const int count = QString::fromUtf8(said.output).trimmed().toInt(&ok);
    if (exitCode != 0 || !ok || count < 0)
        RaiseNoResult(sourceName, ConverterReason(said.errorLine, exitCode == 0 ? 1 : exitCode, workingCopy, sourceName));
    return count;
}

}  // namespace

QString PageOutputPath(const QString& baseOutputPath, int pageNumber, int pageCount) {
    if (pageCount <= 1)
        return baseOutputPath + QStringLiteral(".jpg");
    const int digits = std::max(2, static_cast<int>(QString::number(pageCount).size()));
    return baseOutputPath + QStringLiteral("_%1.jpg").arg(pageNumber, digits, 10, QLatin1Char('0'));
}

QString WorkingCopyName(const QString& sourcePath) {
    QString name = files::GetFileNamePart(sourcePath);
    for (QChar& c : name) {
        if (UnsafeInBatchLine(c))
            c = u'_';
    }
    return name;
}

qint32 RunBatchAndWait(const dialogs::DialogHost& host, const QString& folder, const QString& batchName,
                       const QString& toolLine, QString* errorLine) {
    // A line break would start a second command in the batch file.
    if (toolLine.contains(u'\r') || toolLine.contains(u'\n'))
        errors::Raise(errors::InvalidProcedureCall,
                      QStringLiteral("A batch line cannot hold a line break: %1").arg(toolLine));
    files::WriteTextFile(toolLine + QStringLiteral("\r\nDEL ") +
                             process::QuoteArgument(folder + QString::fromLatin1(kMarkerName)),
                         folder + batchName);
    return shellopen::ShellOpenAndWait(host, folder + batchName, 0, folder, errorLine);
}

void ConvertTiffPages(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                      RunOutputs& outputs, const QString& sourcePath) {
    const QString sourceName = files::GetFileNamePart(sourcePath);
    int line = 186;
    for (const tools::ToolFile& tool : tools::kToolFiles) {
        run.Do(line, [&] { tools::EnsureTool(runFolder, tool.id, QString::fromLatin1(tool.fileName)); });
        line += 4;
    }
    run.Do(204, [&] { WriteMarker(runFolder); });

    QStringList stale;
    run.Do(208, [&] { stale = files::ListFilesByPattern(runFolder, QString::fromLatin1(kPagePattern)); });
    for (const QString& name : std::as_const(stale))
        run.Do(212, [&] { files::DeleteFileSafe(runFolder + u'/' + name); });

    QString workingCopy;
    run.Do(216, [&] {
        const QString copyFolder = runFolder + QString::fromLatin1(kWorkingCopyFolder);
        if (!QDir().mkpath(copyFolder))
            errors::Raise(errors::PathFileAccessError, QStringLiteral("Cannot make the folder %1").arg(copyFolder));
        workingCopy = copyFolder + u'/' + WorkingCopyName(sourcePath);
    });
    const bool copied = run.Do(218, [&] {
        try {
            files::CopyFileOrRaise(sourcePath, workingCopy);
        } catch (const errors::ErrorRecord& failure) {
            RaiseNoResult(sourceName, QStringLiteral("it cannot be copied (%1)").arg(failure.description));
        }
    });

    QString baseOutput;
    run.Do(222, [&] { baseOutput = files::CollapseBackslashes(BaseOutputPath(values.output, sourcePath)); });

    QStringList pages;
    int pageCount = 0;
    if (copied) {
        QString splitterLine;
        run.Do(220, [&] {
            splitterLine = process::QuoteArgument(runFolder + QString::fromLatin1(tools::kSplitterFile)) + u' ' +
                           process::QuoteArgument(workingCopy) + QStringLiteral(" veskadorn");
        });
        run.Do(232, [&] { RunBatchAndWait(values.dialogs, runFolder, QStringLiteral("/tiffsplit.bat"), splitterLine); });
        // The batch has ended when the open returns, so there is nothing to wait for: a marker
        // still there means that its last line could not delete it. The window gets its turn.
        run.Do(240, [] { QCoreApplication::processEvents(); });
        run.Do(244, [&] { pages = files::ListFilesByPattern(runFolder, QString::fromLatin1(kPagePattern)); });
        // The splitter stops at a page it cannot copy: the converter's count of the pages tells
        // which are missing. When it cannot read the file at all, that is the source's failure.
        run.Do(244, [&] {
            try {
                pageCount = PageCount(values, runFolder, workingCopy, sourceName);
            } catch (const errors::ErrorRecord&) {
                if (pages.isEmpty())
                    throw;
            }
        });
    }
    const int total = std::max(pageCount, static_cast<int>(pages.size()));
    int pageNumber = 1;  // 246

    // Converts inputPath (page `page` of it when page > 0) with the converter tool in a batch file
    // and stores its result (in inputPath's folder, named by resultStem) as the next page. False
    // when there was no result; then, where failure is given, the box says so.
    const auto convertAndStore = [&](const StoreLines& at, const QString& inputPath, int page, const QString& failure) {
        const QString result = files::GetFolderPart(inputPath) + ResultStem(files::GetFileNamePart(inputPath)) +
                               QStringLiteral(".jpg");
        run.Do(at.marker, [&] { WriteMarker(runFolder); });
        run.Do(at.run, [&] {
            QString errorLine;
            const qint32 exitCode =
                RunBatchAndWait(values.dialogs, runFolder, QStringLiteral("/nconvert.bat"),
                                ConverterCommandLine(runFolder, values.quality, inputPath, page), &errorLine);
            if (!failure.isEmpty() && !files::IsExistingFile(result))
                RaiseNoResult(failure, ConverterReason(errorLine, exitCode, inputPath, sourceName));
        });
        if (!run.If(at.present, [&] { return files::IsExistingFile(result); }))
            return false;
        run.Do(at.copy, [&] {
            StoreResult(outputs, sourcePath, result, PageOutputPath(baseOutput, pageNumber, total));
        });
        run.Do(at.remove, [&] { files::DeleteFileSafe(result); });
        run.Do(at.next, [&] { ++pageNumber; });
        return true;
    };

    for (int page = 1; page <= total; ++page) {
        const QString name = page <= pages.size() ? pages[page - 1] : QString();
        if (run.If(250, [&] { return name.startsWith(u'~'); }))
            continue;
        QString pagePath;
        if (!name.isEmpty())
            run.Do(254, [&] { pagePath = runFolder + u'/' + name; });
        const QString what = total == 1 ? sourceName : QStringLiteral("page %1 of %2").arg(page).arg(sourceName);
        if (pagePath.isEmpty() || !convertAndStore(kPageLines, pagePath, 0, QString()))
            convertAndStore(kWholeCopyLines, workingCopy, page, what);
        if (!pagePath.isEmpty())
            run.Do(316, [&] { files::DeleteFileSafe(pagePath); });
    }

    if (run.If(320, [&] { return files::IsExistingFile(workingCopy); }))
        run.Do(322, [&] { files::DeleteFileSafe(workingCopy); });
}

}  // namespace routes
