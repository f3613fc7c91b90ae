#pragma once
// BMP header forms that Qt's image reader misreads, rewritten into forms it reads: OS/2 1.x
// core headers (three-byte colour tables, possibly shorter than the bit depth allows), OS/2 2.x
// headers of 16 to 64 bytes, and the 52- and 56-byte headers that carry the colour masks.

#include <QByteArray>

namespace bmp {

// True when a BMP file whose first bytes are head has one of the header forms above.
bool NeedsRewrite(const QByteArray& head);

// The same picture with a 40-byte (or, for the mask headers, 108-byte) header and a four-byte
// colour table; empty when file is too short or inconsistent to rewrite.
QByteArray Rewrite(const QByteArray& file);

}  // namespace bmp
