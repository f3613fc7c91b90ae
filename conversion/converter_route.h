#pragma once
// The converter route: PNG and NEF files through the converter tool, run from the run's folder
// on a copy of the source.

#include "platform/process_runner.h"

#include <QString>

namespace guard { class GuardedHandler; }

namespace routes {

struct RouteValues;
struct RunOutputs;

// Which of the two uses of the route: the temporary input's name and the statement numbers.
struct ConverterInput {
    const char* tempInputName;  // "/temp.png" or "/temp.nef"
    int lineOffset;             // added to the PNG statement numbers 140 to 180
};
inline constexpr ConverterInput kPngInput{"/temp.png", 0};
inline constexpr ConverterInput kNefInput{"/temp.nef", 186};

// The converter's command line for an input in the run's folder at the slider's quality:
// "<folder>/nconvert.exe" -q <quality> -out jpeg "<input>", with -page <page> before the
// input when page is above 0.
QString ConverterCommandLine(const QString& folder, int quality, const QString& inputPath, int page = 0);

// The progress context of a wait for a tool: the run's progress bar as it stands, and the
// number of list items.
process::ProgressContext ProgressOf(const RouteValues& values);

// Converts sourcePath to outputPath, working in runFolder. A source that gives no result is
// reported in the run's error box with the converter's reason, as are errors of the steps
// themselves; the run goes on.
void ConvertViaNConvert(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                        RunOutputs& outputs,
                        const QString& sourcePath, const QString& outputPath, const ConverterInput& input);

}  // namespace routes
