// `cmake --install` of this build tree into a fresh prefix: the program folder with the
// executable, skin, pointers and example files, and the desktop entry and icon in their XDG places.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestInstallLayout : public QObject {
    Q_OBJECT

private slots:
    void installLaysOutTheProgram() {
        const QString buildDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
        if (!QFileInfo::exists(buildDir + QStringLiteral("/cmake_install.cmake")))
            QSKIP("not run from a CMake build tree");
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        QTemporaryDir prefix;
        QProcess install;
        install.start(cmake, {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        QStringList installed;
        QDirIterator files(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            installed << QDir(prefix.path()).relativeFilePath(files.next());
        const QString programDir = [&] {
            for (const QString& file : installed)
                if (file.endsWith(QLatin1String("/pictavor/pictavor")))
                    return file.left(file.size() - QStringLiteral("/pictavor").size());
            return QString();
        }();
        QVERIFY2(!programDir.isEmpty(), qPrintable(installed.join(u' ')));
        for (const QString& file : {QStringLiteral("pictavor"), QStringLiteral("x/o.cjs"),
                                    QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico"),
                                    QStringLiteral("Samples/sunset.bmp"), QStringLiteral("Samples/house.wmf"),
                                    QStringLiteral("Samples/three_pages.tif")})
            QVERIFY2(installed.contains(programDir + u'/' + file), qPrintable(file));
        QVERIFY(QFileInfo(prefix.path() + u'/' + programDir + QStringLiteral("/pictavor")).isExecutable());

        const QString icon = prefix.path() + QStringLiteral("/share/icons/hicolor/256x256/apps/pictavor.png");
        QCOMPARE(QImageReader(icon).size(), QSize(256, 256));

        QSettings entry(prefix.path() + QStringLiteral("/share/applications/pictavor.desktop"), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Pictavor"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("pictavor"));
        // The entry quotes the path; the reader takes the quotes off.
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(),
                 QStringLiteral("%1/%2/pictavor").arg(prefix.path(), programDir));
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "test_install_layout.moc"
