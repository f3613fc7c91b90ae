/*
 * Checks the two steps that pick a source's route. ExtensionKey upper-cases the text after the
 * path's last dot, or the whole path when it has no dot, even when that dot belongs to a folder
 * name. RouteFor maps that key to a route, and None means the item is not converted.
 */
#include "conversion/routing.h"

#include <QTest>

using routes::Route;
// Registering the enum lets Route serve as a QTest data column.
Q_DECLARE_METATYPE(routes::Route)

class TestRouting : public QObject {
    Q_OBJECT

private slots:
    void extensionKeyAndRoute_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Route>("route");
        QTest::newRow("png any case") << "/p/photo.Png" << "PNG" << Route::ConverterPng;
        QTest::newRow("png upper") << "/p/photo.PNG" << "PNG" << Route::ConverterPng;
        QTest::newRow("tif") << "/p/scan.tif" << "TIF" << Route::Tiff;
        QTest::newRow("tiff") << "/p/scan.TIFF" << "TIFF" << Route::Tiff;
        QTest::newRow("nef") << "/p/raw.nef" << "NEF" << Route::ConverterNef;
        QTest::newRow("bmp") << "/p/a.bmp" << "BMP" << Route::Picture;
        QTest::newRow("gif") << "/p/a.gif" << "GIF" << Route::Picture;
        QTest::newRow("ico") << "/p/a.ico" << "ICO" << Route::Picture;
        QTest::newRow("wmf") << "/p/a.WMF" << "WMF" << Route::Picture;
        // These rows expect keys that are only a piece of a picture extension, such as MP or G, to
        // take the picture route as well.
        QTest::newRow("part of the text: mp") << "/p/a.mp" << "MP" << Route::Picture;
        QTest::newRow("part of the text: if") << "/p/a.if" << "IF" << Route::Picture;
        QTest::newRow("part of the text: g") << "/p/a.g" << "G" << Route::Picture;
        // JPEG sources get no route, so a run never converts them.
        QTest::newRow("jpg skipped") << "/p/a.jpg" << "JPG" << Route::None;
        QTest::newRow("jpeg skipped") << "/p/a.jpeg" << "JPEG" << Route::None;
        QTest::newRow("txt skipped") << "/p/notes.txt" << "TXT" << Route::None;
        QTest::newRow("no dot: whole path") << "/pics/archive" << "/PICS/ARCHIVE" << Route::None;
        QTest::newRow("dot in folder only") << "/a.b/photo" << "B/PHOTO" << Route::None;
        QTest::newRow("several dots") << "/p/x.tar.gif" << "GIF" << Route::Picture;
    }
    // RouteFor is fed the expected key rather than the source, so a failure points at exactly one
    // of the two functions.
    void extensionKeyAndRoute() {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QFETCH(Route, route);
        QCOMPARE(routes::ExtensionKey(source), key);
        QCOMPARE(routes::RouteFor(key), route);
    }
};

QTEST_GUILESS_MAIN(TestRouting)
#include "test_routing.moc"
