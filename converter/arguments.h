#pragma once
// The command line: `-q N -out jpeg [-page N] INPUT` (the forms the program uses) and
// `-page-count INPUT`, plus `-o OUTPUT`, `--help` and `--version` for people.

#include <string>
#include <vector>

namespace arguments {

struct Parsed {
    enum class Action { Convert, PageCount, Help, Version, Invalid } action = Action::Invalid;
    int quality = 85;
    int page = 1;          // which page of a multi-page TIFF, from 1
    bool verbose = false;  // say on stderr what of the source's metadata was left out
    std::string input;
    std::string output;  // INPUT with its last extension replaced by ".jpg" unless -o was given
    std::string problem; // why the line is invalid
};

Parsed Parse(const std::vector<std::string>& args);

// INPUT with the extension of its file name (the part from its last dot) replaced by ".jpg";
// a name without an extension gets ".jpg" added.
std::string DefaultOutput(const std::string& input);

std::string Usage();

}  // namespace arguments
