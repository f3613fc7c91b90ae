#pragma once
// The application title: what message and input boxes show when they have no title of their own.

#include <QString>

namespace apptitle {

// The product's title.
inline constexpr char kProductTitle[] = "Pictavor";

// The product title shortened by whole words: the last word (from the last blank to the end) is
// removed, and removed again while the rest is longer than 40 characters. A title without a
// blank has nothing to cut and is kept whole, as is a title whose cut would leave nothing.
QString Shorten(const QString& productTitle);

}  // namespace apptitle
