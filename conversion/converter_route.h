#pragma once
// The converter route: PNG and NEF files through the converter tool, run from the run's folder
// on a copy of the source.

#include <QString>

namespace guard { class GuardedHandler; }

namespace routes {

struct RouteValues;

// Which of the two uses of the route: the temporary input's name and the statement numbers.
struct ConverterInput {
    const char* tempInputName;  // "/temp.png" or "/temp.nef"
    int lineOffset;             // added to the PNG statement numbers 140 to 180
};
inline constexpr ConverterInput kPngInput{"/temp.png", 0};
inline constexpr ConverterInput kNefInput{"/temp.nef", 186};

// The converter's command line for an input in the run's folder at the slider's quality:
// "<folder>/nconvert.exe" -q <quality> -out jpeg "<input>".
QString ConverterCommandLine(const QString& folder, int quality, const QString& inputPath);

// Converts sourcePath to outputPath, working in runFolder. Failures of the conversion are
// silent: no result means no output. Errors of the steps themselves go to the run's error box.
void ConvertViaNConvert(const RouteValues& values, guard::GuardedHandler& run, const QString& runFolder,
                        const QString& sourcePath, const QString& outputPath, const ConverterInput& input);

}  // namespace routes
