/*
 * Tests that startfiles::FromArguments turns command-line names into absolute list paths against a
 * given working folder, and moves names that point at nothing into a separate missing list. Each
 * row runs in a fresh temporary folder holding a.png, sub/b.tif, -x.bmp and a link to a file that
 * is never created.
 */
#include "shell/start_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestStartFiles : public QObject {
    Q_OBJECT

private slots:
    // Arguments use "@" for the working folder; expected paths likewise.
    void namesBecomeListPaths_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("relative file") << QStringList{"a.png"} << QStringList{"@/a.png"} << QStringList{};
        QTest::newRow("absolute file") << QStringList{"@/a.png"} << QStringList{"@/a.png"} << QStringList{};
        // The "." and ".." steps are resolved, and the trailing slash on a folder is dropped.
        QTest::newRow("folder and dots") << QStringList{"sub/../sub/", "./a.png"}
                                         << QStringList{"@/sub", "@/a.png"} << QStringList{};
        // Repeated names are not merged, and the order of the arguments is kept.
        QTest::newRow("order kept, duplicates kept") << QStringList{"sub/b.tif", "a.png", "a.png"}
                                                     << QStringList{"@/sub/b.tif", "@/a.png", "@/a.png"}
                                                     << QStringList{};
        // A leading dash is taken as part of a name, not as an option.
        QTest::newRow("name like an option") << QStringList{"-x.bmp"} << QStringList{"@/-x.bmp"} << QStringList{};
        // Missing names come back as they were given, relative and unresolved, while found names
        // become absolute and keep their place among themselves.
        QTest::newRow("missing names") << QStringList{"gone.png", "a.png", "sub/gone"}
                                       << QStringList{"@/a.png"} << QStringList{"gone.png", "sub/gone"};
        // An empty argument is not the working folder: it would add a whole tree.
        QTest::newRow("empty argument") << QStringList{""} << QStringList{} << QStringList{""};
        // A link whose target is absent counts as missing, although the link itself exists in the
        // folder.
        QTest::newRow("dangling link") << QStringList{"dangling.png"} << QStringList{} << QStringList{"dangling.png"};
    }
    void namesBecomeListPaths() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, missing);
        QTemporaryDir work;
        const QString root = work.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
        for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("sub/b.tif"), QStringLiteral("-x.bmp")}) {
            QFile file(root + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // QFile::link takes the target first: dangling.png points at nothing.png, which is never
        // made.
        QVERIFY(QFile::link(root + QStringLiteral("/nothing.png"), root + QStringLiteral("/dangling.png")));
        // Expands "@" to the temporary path so the rows can be written without knowing it; the
        // list is taken by value and the changed copy returned.
        const auto fill = [&](QStringList list) {
            for (QString& entry : list)
                entry.replace(u'@', root);
            return list;
        };

        const startfiles::StartFiles start = startfiles::FromArguments(fill(arguments), root);
        QCOMPARE(start.paths, fill(paths));
        QCOMPARE(start.missing, fill(missing));
    }
};

QTEST_GUILESS_MAIN(TestStartFiles)
#include "test_start_files.moc"
