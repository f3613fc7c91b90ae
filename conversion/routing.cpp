/*
 * Maps a source path's last dot-separated piece to a conversion route; the PNG, TIF/TIFF and NEF
 * checks come before the substring test, so those keys never reach the picture route.
 */
#include "conversion/routing.h"

namespace routes {

QString ExtensionKey(const QString& sourcePath) {
    return sourcePath.section(QLatin1Char('.'), -1).toUpper();
}

Route RouteFor(const QString& key) {
    if (key == QLatin1String("PNG"))
        return Route::ConverterPng;
    if (key == QLatin1String("TIF") || key == QLatin1String("TIFF"))
        return Route::Tiff;
    if (key == QLatin1String("NEF"))
        return Route::ConverterNef;
    if (QString::fromLatin1(kPictureRouteText).contains(key, Qt::CaseInsensitive))
        return Route::Picture;
    return Route::None;
}

}  // namespace routes
