/*
 * Turns the converter's command-line words into a Parsed action. Parse walks the words once, from
 * left to right. WholeNumber checks the numeric option values, and DefaultOutput derives the
 * output name when -o is absent. Help and version end the walk at once. Any fault returns an
 * Invalid result that carries its problem text, so the first fault met wins. After the walk,
 * -page-count outranks conversion, and only a conversion gets its output filled in.
 */
#include "arguments.h"

#include <charconv>
#include <limits>

namespace arguments {

namespace {

// Reads text as a whole number from low to high into *number; false when it is anything else.
bool WholeNumber(const std::string& text, int low, int high, int* number) {
    int value = 0;
    // from_chars takes no leading spaces and no plus sign, and a value too large for int gives an
    // error code instead of wrapping, so " 5" and "99999999999" both fail here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "12x" fails even though "12" parsed; the range check
    // then refuses, for example, a quality of 0 or 101.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    *number = value;
    return true;
}

}  // namespace

std::string DefaultOutput(const std::string& input) {
    const auto slash = input.rfind('/');
    // Only '/' counts as a separator, so a dot inside a folder name is ignored: "dir.v2/photo" has
    // its last dot before nameStart and becomes "dir.v2/photo.jpg".
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = input.rfind('.');
    // A dot at the very start of the name is not an extension: ".hidden" gives dot 0 == nameStart,
    // so the result is ".hidden.jpg", while "photo.tif" becomes "photo.jpg".
    if (dot == std::string::npos || dot <= nameStart)
        return input + ".jpg";
    return input.substr(0, dot) + ".jpg";
}

std::string Usage() {
    return "Usage: pictavor-converter [-q QUALITY] [-out jpeg] [-page N] [-o OUTPUT] [--verbose] INPUT\n"
           "       pictavor-converter -page-count INPUT\n"
           "Converts a PNG, TIFF (one page) or camera raw file to JPEG, with the capture date,\n"
           "camera and exposure of its EXIF (or PNG creation time) carried over.\n"
           "\n"
           "  -q QUALITY   JPEG quality 1..100 (default 85); chroma 4:2:0 below 90, 4:4:4 from 90\n"
           "  -out jpeg    output format (JPEG is the only one)\n"
           "  -page N      which page of a multi-page TIFF to convert, from 1 (default 1)\n"
           "  -page-count  print the number of pages of INPUT (a TIFF's directories, else 1) and convert nothing\n"
           "  -o OUTPUT    where to write the JPEG (default: INPUT with its extension replaced by .jpg)\n"
           "  --verbose    say on stderr what of the source's metadata (EXIF) was damaged or left out\n"
           "  --help       show this text\n"
           "  --version    show the version\n"
           "\n"
           "Exit status 0 on success; otherwise 1 with one line on stderr and no output file\n"
           "(2 for a wrong command line). See also: man pictavor-converter\n";
}

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    // Every error path returns through this lambda, which marks the result Invalid, stores the
    // reason and returns a copy of what was parsed so far.
    auto invalid = [&](std::string problem) {
        parsed.action = Parsed::Action::Invalid;
        parsed.problem = std::move(problem);
        return parsed;
    };
    bool optionsEnded = false;
    bool countPages = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Help is honoured wherever it stands, but only when it is reached: in "-q 0 --help" the
        // bad quality returns Invalid first.
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            parsed.action = Parsed::Action::Help;
            return parsed;
        }
        if (!optionsEnded && arg == "--version") {
            parsed.action = Parsed::Action::Version;
            return parsed;
        }
        if (!optionsEnded && arg == "--verbose") {
            parsed.verbose = true;
        } else if (!optionsEnded && arg == "--") {
            // After "--", every word is taken as the input, so a file named "-x" can be given as
            // "-- -x".
            optionsEnded = true;
        } else if (!optionsEnded && arg == "-q") {
            if (!hasValue)
                return invalid("-q needs a quality from 1 to 100");
            // The word after the option is always consumed as its value, even if it looks like an
            // option: "-o -q" sets the output to "-q".
            const std::string& value = args[++i];
            if (!WholeNumber(value, 1, 100, &parsed.quality))
                return invalid("the quality must be a whole number from 1 to 100, not \"" + value + "\"");
        } else if (!optionsEnded && arg == "-page") {
            if (!hasValue)
                return invalid("-page needs a page number from 1");
            const std::string& value = args[++i];
            if (!WholeNumber(value, 1, std::numeric_limits<int>::max(), &parsed.page))
                return invalid("the page must be a whole number from 1, not \"" + value + "\"");
        } else if (!optionsEnded && arg == "-page-count") {
            countPages = true;
        } else if (!optionsEnded && arg == "-out") {
            if (!hasValue)
                return invalid("-out needs a format (jpeg)");
            const std::string& format = args[++i];
            // Both spellings are accepted, but nothing is stored, since JPEG is the only output.
            if (format != "jpeg" && format != "jpg")
                return invalid("only JPEG output is supported, not \"" + format + "\"");
        } else if (!optionsEnded && arg == "-o") {
            if (!hasValue)
                return invalid("-o needs an output file name");
            parsed.output = args[++i];
            if (parsed.output.empty())
                return invalid("the output file name is empty");
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return invalid("unknown option " + arg);
        } else if (parsed.input.empty()) {
            parsed.input = arg;
            // Only an empty word can trip this, because the input was empty just before; an empty
            // second word instead reports two inputs.
            if (parsed.input.empty())
                return invalid("the input file name is empty");
        } else {
            return invalid("only one input file can be given (got \"" + parsed.input + "\" and \"" + arg + "\")");
        }
    }
    if (parsed.input.empty())
        return invalid("no input file given");
    // With -page-count, any -o, -q or -page given is parsed and checked but otherwise ignored, and
    // no default output is derived.
    if (countPages) {
        parsed.action = Parsed::Action::PageCount;
        return parsed;
    }
    if (parsed.output.empty())
        parsed.output = DefaultOutput(parsed.input);
    parsed.action = Parsed::Action::Convert;
    return parsed;
}

}  // namespace arguments
