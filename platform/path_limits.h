#pragma once
// What the file system can hold: the longest path and name it takes, in bytes, and names whose
// bytes cannot be held as text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <climits>

namespace pathlimits {

// The longest path the file system takes, counted in bytes with its final NUL: a path fits
// while it has fewer bytes than this (4095 at most on Linux).
inline constexpr qsizetype kPathMax = PATH_MAX;
// The longest name of one entry, in bytes.
inline constexpr qsizetype kNameMax = NAME_MAX;

// True when a path of this many bytes can be handed to the file system.
constexpr bool LengthFits(qsizetype bytes) { return bytes < kPathMax; }
// True when a path of these bytes (or of this text, in UTF-8) can be handed to the file system.
bool PathFits(QByteArrayView path);
bool PathFits(const QString& path);
// True when a name of this text can be given to one entry.
bool NameFits(const QString& name);

// True when the bytes are valid UTF-8: a name of these bytes is held as text and gives the same
// bytes back. Any other name would come back as a text that names no file.
bool IsText(QByteArrayView raw);

// The bytes for people to read: valid UTF-8 as it is; each byte that is not, and each control
// character, as \xNN (so a name stays on one line and its undecodable bytes can be told apart).
QString Printable(QByteArrayView raw);

// text as a message shows it: whole up to 80 characters, else its beginning and its end around
// "…" (a path of thousands of bytes has nowhere to wrap).
QString Shortened(const QString& text);

// The bytes of the entry that path stands for. A name that is not text reaches the program as a
// text with U+FFFD in place of its undecodable bytes; when path holds U+FFFD and names nothing,
// each such component is looked up in its folder among the names that read as it, and the
// first one's bytes are taken. Otherwise, and when nothing matches, path in UTF-8.
QByteArray EntryBytes(const QString& path);

}  // namespace pathlimits
