#pragma once
// Which route converts a list item, and where its result goes.

#include <QString>

namespace routes {

enum class Route { ConverterPng, Tiff, ConverterNef, Picture, None };

// The whole path split at every "." and the last piece upper-cased ("B/PHOTO" for
// "/a.b/photo"); a path without "." gives the whole path upper-cased.
QString ExtensionKey(const QString& sourcePath);

// The picture route takes every key that occurs anywhere inside this text, ignoring case.
inline constexpr char kPictureRouteText[] = ".bmp;gif;ico;wmf;png;tif;tiff";

// The routing table, tested from top to bottom: PNG, TIF/TIFF, NEF, then the containment test.
Route RouteFor(const QString& extensionKey);

}  // namespace routes
