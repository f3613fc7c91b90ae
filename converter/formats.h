#pragma once
// The input formats. Each one lives in its own file: a content check, a header read when the
// file is opened, and a row reader. The content decides the format, never the file name.

#include "image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace formats {

enum class Kind { Png, Tiff, Raw, Jpeg, Unknown };

// Looks at the first bytes of the file (and, for TIFF-structured files, at the first directory,
// since most camera raw formats are TIFF inside).
Kind Detect(const std::string& path);

// Opens the file as the given format and reads its header; throws image::Error.
std::unique_ptr<image::Source> OpenPng(const std::string& path, const image::Limits& limits);
// The libspng path for PNG alone: it reads every PNG and is the reference for our own reader.
std::unique_ptr<image::Source> OpenPngLibspng(const std::string& path, const image::Limits& limits);
// What the libspng path makes of the chunks before the image data: false when it refuses them;
// otherwise whether it keeps a tRNS chunk and the embedded ICC profile (empty when none).
bool PngProfileByLibspng(const std::string& path, const image::Limits& limits, bool& hasTrns,
                         std::vector<std::uint8_t>& profile);
std::unique_ptr<image::Source> OpenTiff(const std::string& path, const image::Limits& limits, int page = 1);
std::unique_ptr<image::Source> OpenRaw(const std::string& path, const image::Limits& limits);

// Detects the format and opens the file; throws image::Error with a clear reason.
std::unique_ptr<image::Source> Open(const std::string& path, const image::Limits& limits);

// Opens page `page` (1 for the first) of the file. Only a TIFF has more than one page.
std::unique_ptr<image::Source> OpenPage(const std::string& path, const image::Limits& limits, int page);

// The number of pages: a TIFF's directories; 1 for any other file the converter reads.
int PageCount(const std::string& path, const image::Limits& limits);
int TiffPageCount(const std::string& path);

// Content checks on the first bytes.
bool LooksLikePng(const std::uint8_t* head, std::size_t size);
bool LooksLikeTiff(const std::uint8_t* head, std::size_t size);
// A TIFF-structured file whose first directory says it holds camera raw data.
bool LooksLikeRawTiff(const std::string& path, const std::uint8_t* head, std::size_t size);

// Size of an open file, for the size guards.
std::uint64_t FileSize(int fd);

}  // namespace formats
