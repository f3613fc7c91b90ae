#pragma once
// Text of metafile records: the bytes of a string in the code page that a font's character set
// names, and the font that shows it.

#include "platform/wmf_state.h"

#include <QByteArray>
#include <QFont>
#include <QString>

namespace wmf {

// Decodes bytes written for a font of the given character set (ANSI 0, SYMBOL 2, SHIFTJIS 128,
// RUSSIAN 204, ...). Symbol fonts get the bytes as Latin-1 codes, which the font shows as its
// own symbols; a code page the system cannot decode falls back to Latin-1.
QString DecodeText(const QByteArray& bytes, const LogFont& font);

// The font for a logical font whose character height is pixelHeight picture pixels.
QFont MakeFont(const LogFont& font, double pixelHeight);

}  // namespace wmf
