// pictavor-converter: PNG, TIFF and camera raw to JPEG. See arguments.cpp for the command line.

#include "arguments.h"
#include "convert.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef PICTAVOR_CONVERTER_VERSION
// Builds without the define report version "0".
#define PICTAVOR_CONVERTER_VERSION "0"
#endif

int main(int argc, char** argv) {
    // argv[0], the program name, is skipped.
    const arguments::Parsed parsed = arguments::Parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
    case arguments::Parsed::Action::Help:
        std::fputs(arguments::Usage().c_str(), stdout);
        return 0;
    case arguments::Parsed::Action::Version:
        std::printf("pictavor-converter %s\n", PICTAVOR_CONVERTER_VERSION);
        return 0;
    case arguments::Parsed::Action::Invalid:
        std::fprintf(stderr, "pictavor-converter: %s (see --help)\n", parsed.problem.c_str());
        // Exit status 2 for command-line errors, 1 for a failed conversion and 0 otherwise.
        return 2;
    case arguments::Parsed::Action::Convert:
    // A page count builds the same Job as a conversion; only the call inside the try block
    // differs.
    case arguments::Parsed::Action::PageCount:
        break;
    }
    convert::Job job;
    job.input = parsed.input;
    job.output = parsed.output;
    job.quality = parsed.quality;
    job.page = parsed.page;
    if (parsed.verbose)
        job.note = [&](const std::string& note) {
            std::fprintf(stderr, "pictavor-converter: %s: %s\n", parsed.input.c_str(), note.c_str());
        };
    try {
        if (parsed.action == arguments::Parsed::Action::PageCount)
            std::printf("%d\n", convert::PageCount(job));
        else
            convert::Run(job);
    } catch (const std::exception& error) {
        // Any std::exception, image::Error included, is reported with the input path.
        std::fprintf(stderr, "pictavor-converter: %s: %s\n", parsed.input.c_str(), error.what());
        return 1;
    }
    return 0;
}
