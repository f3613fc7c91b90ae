#include "conversion/tiff_route.h"

#include "conversion/converter_route.h"
#include "conversion/listed_files.h"
#include "conversion/output_path.h"
#include "conversion/tool_resources.h"
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/file_write.h"
#include "platform/path_text.h"
#include "platform/guarded_handler.h"
#include "platform/process_runner.h"
#include "platform/shell_open.h"
#include "platform/temp_folder.h"
#include "conversion/route_values.h"

#include <QCoreApplication>
#include <QSlider>

namespace routes {

namespace {

QString Temp(const char* name) {
    return tempfolder::TempFolder() + QString::fromLatin1(name);
}

void WriteMarker() {
    files::WriteTextFile(QStringLiteral("Pictavor"), Temp(kMarkerName));
}

// Statement numbers of converting one page and storing its result.
struct StoreLines {
    int marker, run, present, copy, remove, next;
};
inline constexpr StoreLines kPageLines{252, 256, 274, 278, 280, 282};
// The same for the fallback through the whole working copy, when a page gave no result.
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

void RunBatchAndWait(const dialogs::DialogHost& dialogs, const QString& batchName, const QString& toolLine,
                     const QString& tool) {
    // A line break would start a second command in the batch file.
    if (toolLine.contains(u'\r') || toolLine.contains(u'\n'))
        errors::Raise(errors::InvalidProcedureCall,
                      QStringLiteral("A batch line cannot hold a line break: %1").arg(toolLine));
    const QString temp = tempfolder::TempFolder();
    files::WriteTextFile(toolLine + QStringLiteral("\r\nDEL ") +
                             process::QuoteArgument(temp + QString::fromLatin1(kMarkerName)),
                         temp + batchName);
    tools::CheckToolIsOurs(temp + batchName);
    tools::CheckToolIsOurs(tool);
    shellopen::ShellOpenAndWait(dialogs, temp + batchName, 0, temp);
}

void ConvertTiffPages(const RouteValues& values, guard::GuardedHandler& run, const ListedFiles& listed,
                      const QString& sourcePath) {
    int line = 186;
    for (const tools::ToolFile& tool : tools::kToolFiles) {
        run.Do(line, [&] { tools::EnsureTool(tool.id, QString::fromLatin1(tool.fileName)); });
        line += 4;
    }
    run.Do(204, [] { WriteMarker(); });

    QStringList stale;
    run.Do(208, [&] { stale = files::ListFilesByPattern(tempfolder::TempFolder(), QString::fromLatin1(kPagePattern)); });
    // A listed file under a page name would be replaced by the splitter: this source is then
    // left alone.
    bool pageNameTaken = false;
    for (const QString& name : std::as_const(stale)) {
        run.Do(212, [&] {
            const QString path = tempfolder::TempFolder() + u'/' + name;
            if (IsListed(listed, path))
                pageNameTaken = true;
            else
                files::DeleteFileSafe(path);
        });
    }

    QString workingCopy;
    run.Do(216, [&] { workingCopy = tempfolder::TempFolder() + u'/' + WorkingCopyName(sourcePath); });
    // The source may lie in the temporary folder itself: then it is its own working copy and is
    // kept. Another listed file under the working copy's name is never copied over.
    const bool sourceIsCopy = SamePlace(sourcePath, workingCopy);
    const bool copyNameTaken = !sourceIsCopy && IsListed(listed, workingCopy);
    if (pageNameTaken || copyNameTaken) {
        run.Do(204, [] { files::DeleteFileSafe(Temp(kMarkerName)); });
        return;
    }
    run.Do(218, [&] { files::CopyFileSafe(sourcePath, workingCopy); });

    QString baseOutput;
    run.Do(222, [&] { baseOutput = files::CollapseBackslashes(BaseOutputPath(values.output, sourcePath)); });

    QString splitterLine;
    run.Do(220, [&] {
        splitterLine = process::QuoteArgument(Temp(tools::kSplitterFile)) + u' ' +
                       process::QuoteArgument(workingCopy) + QStringLiteral(" veskadorn");
    });
    run.Do(232, [&] { RunBatchAndWait(values.dialogs, QStringLiteral("/tiffsplit.bat"), splitterLine, Temp(tools::kSplitterFile)); });
    // The batch has ended when the open returns, so there is nothing to wait for: a marker still
    // there means that its last line could not delete it. The window gets its turn.
    run.Do(240, [] { QCoreApplication::processEvents(); });

    QStringList pages;
    run.Do(244, [&] { pages = files::ListFilesByPattern(tempfolder::TempFolder(), QString::fromLatin1(kPagePattern)); });
    const auto pageCount = std::count_if(pages.cbegin(), pages.cend(),
                                         [](const QString& name) { return !name.startsWith(u'~'); });
    int pageNumber = 1;  // 246

    // Converts inputPath with the converter tool in a batch file and stores its result (in the
    // temporary folder, named by resultStem) as the next page. False when there was no result.
    const auto convertAndStore = [&](const StoreLines& at, const QString& inputPath, const QString& resultStem) {
        const QString result = tempfolder::TempFolder() + u'/' + resultStem + QStringLiteral(".jpg");
        // The converter would write over a listed file of that name.
        if (IsListed(listed, result))
            return false;
        run.Do(at.marker, [&] {
            WriteMarker();
            files::DeleteFileSafe(result);  // a result left by an interrupted run is not this page's
        });
        run.Do(at.run, [&] {
            RunBatchAndWait(values.dialogs, QStringLiteral("/nconvert.bat"),
                            ConverterCommandLine(tempfolder::TempFolder(), values.quality, inputPath),
                            Temp(tools::kConverterFile));
        });
        if (!run.If(at.present, [&] { return files::IsExistingFile(result); }))
            return false;
        const QString output = PageOutputPath(baseOutput, pageNumber, static_cast<int>(pageCount));
        run.Do(at.copy, [&] {
            RefuseListedOutput(listed, output);
            files::CopyFileSafe(result, output);
        });
        // A source in the temporary folder, converted beside itself, has its result there already.
        run.Do(at.remove, [&] {
            if (!SamePlace(result, output))
                files::DeleteFileSafe(result);
        });
        run.Do(at.next, [&] { ++pageNumber; });
        return true;
    };

    bool firstPage = true;
    for (const QString& name : std::as_const(pages)) {
        if (run.If(250, [&] { return name.startsWith(u'~'); }))
            continue;
        QString pagePath;
        run.Do(254, [&] { pagePath = tempfolder::TempFolder() + u'/' + name; });
        // The converter reads the first page of a whole file, so the working copy can stand in
        // for the first page only: for a later page it would store the first page's picture
        // under that page's name.
        if (!convertAndStore(kPageLines, pagePath, ResultStem(name)) && firstPage)
            convertAndStore(kWholeCopyLines, workingCopy, ResultStem(files::GetFileNamePart(workingCopy)));
        firstPage = false;
        run.Do(316, [&] { DeleteUnlessListed(listed, pagePath); });
    }

    if (run.If(320, [&] { return files::IsExistingFile(workingCopy); })) {
        run.Do(322, [&] {
            if (!sourceIsCopy)
                DeleteUnlessListed(listed, workingCopy);
        });
    }
}

}  // namespace routes
