#pragma once
// What a route reports when the converter gave no result for a file or a page: the converter's
// own reason, in the run's error box.

#include <QString>

namespace routes {

// The converter's reason for giving no result: its one line on standard error without the
// program's name and the input it was given ("pictavor-converter: /x/temp.png: PNG data:
// invalid scanline filter" gives "PNG data: invalid scanline filter"), where the input's path
// stands elsewhere in it, sourceName in its place; without a line, what its exit code says.
QString ConverterReason(const QString& errorLine, qint32 exitCode, const QString& inputPath,
                        const QString& sourceName);

// Raises 481 with "Cannot convert <what>: <reason>"; what is the source's name, or
// "page <n> of <name>".
[[noreturn]] void RaiseNoResult(const QString& what, const QString& reason);

}  // namespace routes
