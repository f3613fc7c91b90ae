// `cmake --install` of this build tree into a fresh prefix: the program folder with the
// executable, skin, pointers and example files, the commands in bin/, and the desktop entry,
// metainfo, man pages and icons in their XDG places.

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
#include <filesystem>

class TestInstallLayout : public QObject {
    Q_OBJECT

private slots:
    void installLaysOutTheProgram() {
        // The build tree is taken to be the folder above the one holding this test's executable;
        // canonicalPath resolves the "..", so cmake gets a plain path.
        const QString buildDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
        // Only a CMake build tree has cmake_install.cmake at its top, so any other layout skips
        // the test rather than failing it.
        if (!QFileInfo::exists(buildDir + QStringLiteral("/cmake_install.cmake")))
            QSKIP("not run from a CMake build tree");
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        QTemporaryDir prefix;
        QProcess install;
        // The prefix is a fresh temporary folder, so every file found below it afterwards came
        // from this install run.
        install.start(cmake, {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix.path()});
        // Allows the install up to two minutes; a timeout fails the test before the exit code is
        // read.
        QVERIFY(install.waitForFinished(120000));
        // On a non-zero exit, cmake's standard error becomes the failure message.
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        QStringList installed;
        // Walks every file at any depth and keeps its path relative to the prefix, so the checks
        // below compare against paths such as "lib/pictavor/HAND-M.CUR".
        QDirIterator files(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            installed << QDir(prefix.path()).relativeFilePath(files.next());
        const QString programDir = QStringLiteral("lib/pictavor");
        for (const QString& file : {QStringLiteral("pictavor"), QStringLiteral("x/o.cjs"),
                                    QStringLiteral("HAND-M.CUR"), QStringLiteral("drag.ico"),
                                    QStringLiteral("Samples/sunset.bmp"), QStringLiteral("Samples/house.wmf"),
                                    QStringLiteral("Samples/three_pages.tif")})
            QVERIFY2(installed.contains(programDir + u'/' + file), qPrintable(installed.join(u' ')));
        const QDir root(prefix.path());
        QVERIFY(QFileInfo(root.filePath(programDir + QStringLiteral("/pictavor"))).isExecutable());

        // The command on PATH is a relative link to the program, so the program still finds
        // its own folder, and the prefix can move.
        const QFileInfo command(root.filePath(QStringLiteral("bin/pictavor")));
        QVERIFY(command.isSymLink());
        // read_symlink returns the link's stored target without resolving it, so this passes only
        // for this exact relative text, not for an absolute path to the same file.
        QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(command.filePath().toStdString()).string()),
                 QStringLiteral("../lib/pictavor/pictavor"));
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("bin/pictavor-converter"))).isExecutable());
        // Both man pages are expected gzip-compressed in section 1.
        for (const QString& page : {QStringLiteral("pictavor.1.gz"), QStringLiteral("pictavor-converter.1.gz")})
            QVERIFY2(installed.contains(QStringLiteral("share/man/man1/") + page), qPrintable(page));
        QVERIFY(installed.contains(QStringLiteral("share/metainfo/org.pictavor.Pictavor.metainfo.xml")));

        for (int size : {48, 64, 128, 256}) {
            const QString icon = root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/pictavor.png").arg(size));
            // QImageReader::size reads only the PNG header; a missing or unreadable icon gives an
            // invalid size, which fails the comparison.
            QCOMPARE(QImageReader(icon).size(), QSize(size, size));
        }

        // The desktop entry is read as an INI file, whose keys sit under the "Desktop Entry"
        // group.
        QSettings entry(root.filePath(QStringLiteral("share/applications/org.pictavor.Pictavor.desktop")),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Pictavor"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("pictavor"));
        // "%F" is the desktop-entry field code for a list of local files, so the launcher passes
        // the chosen pictures to the program.
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("pictavor %F"));
    }
};

// A GUI-less main runs the install test without a display or window system.
QTEST_GUILESS_MAIN(TestInstallLayout)
#include "test_install_layout.moc"
