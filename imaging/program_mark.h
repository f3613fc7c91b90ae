#pragma once
// The mark of every JPEG the program writes: a comment segment (COM) naming the program and its
// version. A file that carries it is one of our results, which a later result may replace; a
// file without it is someone else's.

#include <cstdint>
#include <string>

namespace imaging {

// The comment text, "Pictavor <version>".
const std::string& ProgramMark();

// Whether a comment's bytes are the mark of any version of the program.
bool IsProgramMark(const std::uint8_t* comment, std::size_t size);

// Whether the file at path is a JPEG whose segments before its image data hold the mark. Reads
// only the segment headers and comments; a link, a folder, a file that is not a JPEG or that
// cannot be read gives false.
bool HasProgramMark(const std::string& path);

}  // namespace imaging
