#pragma once
// The reversible character shift that keeps the recorded sample list in the settings store.
//
// The shift works on bytes: the text's UTF-8 bytes, each from 1 to 255, moved up (or back down)
// by the code of the key word's letter at the same place, wrapping within 1 to 255. Its result
// is generally not valid UTF-8, so a scrambled text is held in a QString with one character per
// byte, of that byte's code (U+0001 to U+00FF, Latin-1 style). Such a QString goes through the
// settings store unchanged: the store writes it as UTF-8 and escapes the control characters.

#include <QByteArray>
#include <QString>

namespace samples {

// The key word of the stored sample list.
inline constexpr char kKeyWord[] = "velmuran";

// The byte walk itself: each byte c of bytes, with the key byte kc at the same place of the
// repeated key, becomes c + kc, less 255 above 255 (scrambling), or c - kc, plus 255 below 1
// (unscrambling). For bytes and key bytes from 1 to 255 the two are exact inverses. Yields to
// the window's events at each byte. An empty key leaves the bytes as they are.
QByteArray ScrambleBytes(const QByteArray& bytes, const QByteArray& key);
QByteArray UnscrambleBytes(const QByteArray& bytes, const QByteArray& key);

// Scrambles text's UTF-8 bytes with key (its UTF-8 bytes, repeated). The result has one
// character per byte of the text, of codes 1 to 255 when every byte of text is non-zero; the
// empty text gives the empty text. Yields to the window's events at each byte.
QString ScrambleText(const QString& text, const QString& key);

// The inverse of ScrambleText: takes one byte per character (a character above U+00FF, which
// ScrambleText never makes, counts as "?") and gives the UTF-8 text of the unscrambled bytes.
// Yields to the window's events at each character.
QString UnscrambleText(const QString& text, const QString& key);

}  // namespace samples
