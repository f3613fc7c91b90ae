#include "arguments.h"

#include <charconv>

namespace arguments {

std::string DefaultOutput(const std::string& input) {
    const auto slash = input.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = input.rfind('.');
    if (dot == std::string::npos || dot <= nameStart)
        return input + ".jpg";
    return input.substr(0, dot) + ".jpg";
}

std::string Usage() {
    return "Usage: pictavor-converter [-q QUALITY] [-out jpeg] [-o OUTPUT] INPUT\n"
           "Converts a PNG, TIFF (first page) or camera raw file to JPEG.\n"
           "\n"
           "  -q QUALITY   JPEG quality 1..100 (default 85); chroma 4:2:0 below 90, 4:4:4 from 90\n"
           "  -out jpeg    output format (JPEG is the only one)\n"
           "  -o OUTPUT    where to write the JPEG (default: INPUT with its extension replaced by .jpg)\n"
           "  --help       show this text\n"
           "  --version    show the version\n"
           "\n"
           "Exit status 0 on success; otherwise 1 with one line on stderr and no output file\n"
           "(2 for a wrong command line). See also: man pictavor-converter\n";
}

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    auto invalid = [&](std::string problem) {
        parsed.action = Parsed::Action::Invalid;
        parsed.problem = std::move(problem);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            parsed.action = Parsed::Action::Help;
            return parsed;
        }
        if (!optionsEnded && arg == "--version") {
            parsed.action = Parsed::Action::Version;
            return parsed;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "-q") {
            if (!hasValue)
                return invalid("-q needs a quality from 1 to 100");
            const std::string& value = args[++i];
            int quality = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), quality);
            if (error != std::errc() || end != value.data() + value.size() || quality < 1 || quality > 100)
                return invalid("the quality must be a whole number from 1 to 100, not \"" + value + "\"");
            parsed.quality = quality;
        } else if (!optionsEnded && arg == "-out") {
            if (!hasValue)
                return invalid("-out needs a format (jpeg)");
            const std::string& format = args[++i];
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
            if (parsed.input.empty())
                return invalid("the input file name is empty");
        } else {
            return invalid("only one input file can be given (got \"" + parsed.input + "\" and \"" + arg + "\")");
        }
    }
    if (parsed.input.empty())
        return invalid("no input file given");
    if (parsed.output.empty())
        parsed.output = DefaultOutput(parsed.input);
    parsed.action = Parsed::Action::Convert;
    return parsed;
}

}  // namespace arguments
