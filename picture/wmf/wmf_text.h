#pragma once
// Text of metafile records: the bytes of a string in the code page that a font's character set
// names, and the font that shows it.

#include "picture/wmf/wmf_state.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

namespace wmf {

// Decodes bytes written for a font of the given character set (ANSI 0, SYMBOL 2, SHIFTJIS 128,
// RUSSIAN 204, ...). Symbol fonts get the bytes as Latin-1 codes, which the font shows as its
// own symbols; a code page the system cannot decode falls back to Latin-1.
QString DecodeText(const QByteArray& bytes, const LogFont& font);

// The advance of each UTF-16 unit of text, from the per-byte advances that a record gives for
// bytes (double-byte code pages give one advance a byte). Empty when they do not fit together.
QList<double> CharacterAdvances(const QString& text, const QByteArray& bytes, const QList<int>& byteAdvances,
                                const LogFont& font);

// The font for a logical font whose character height is pixelHeight picture pixels and whose
// average character width, when the logical font gives one, is pixelWidth.
QFont MakeFont(const LogFont& font, double pixelHeight, double pixelWidth = 0);

}  // namespace wmf
