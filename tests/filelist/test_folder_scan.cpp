#include "filelist/folder_scan.h"
#include "picture/error_record.h"
#include "support/test_support.h"
#include "filelist/tree_fixture.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

using treefixture::Tree;

namespace {

// The scan of one starting folder, as the folder button starts it.
QStringList Scan(const QString& start, testsupport::ScriptedDialogs* shown = nullptr) {
    testsupport::ScriptedDialogs local;
    testsupport::ScriptedDialogs& dialogs = shown ? *shown : local;
    QStringList folderList{start + u'/'};
    folderscan::GetSubDirectories2016(folderList, true, dialogs.Host());
    return folderList;
}

QStringList Under(const Tree& tree, const QStringList& relatives) {
    QStringList paths;
    for (const QString& relative : relatives)
        paths << (relative.isEmpty() ? tree.root + u'/' : tree(relative) + u'/');
    return paths;
}

}  // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    // Every level before the next; each folder's subfolders in case-insensitive name order.
    void breadthFirstOrder() {
        Tree tree;
        for (const char* folder : {"b/x", "A/z/deep", "c", "A/y", "b/.dot/inner"})
            tree.Folder(QString::fromLatin1(folder));
        tree.File("b/not-a-folder.txt");

        QCOMPARE(Scan(tree.root),
                 Under(tree, {"", "A", "b", "c", "A/y", "A/z", "b/.dot", "b/x", "A/z/deep", "b/.dot/inner"}));
    }

    // Links: one leading back into the tree (or above it) is not entered; one leading out of
    // the tree is, once, even when the folder it leads to holds a link back to itself.
    void linkedFolders() {
        Tree tree;
        Tree outside;
        tree.Folder("real/sub");
        outside.Folder("pics");
        outside.Link(outside.root, "pics/again");  // a circle outside the scanned tree
        tree.Link(tree.root, "real/loop");
        tree.Link(tree("real/sub"), "sideways");
        tree.Link(QDir::cleanPath(tree.root + QStringLiteral("/..")), "up");
        tree.Link(outside.root, "out");
        tree.Link(outside.root, "out2");  // the same folder through a second link
        tree.Link(tree("gone"), "dangling");

        QCOMPARE(Scan(tree.root), Under(tree, {"", "out", "real", "out/pics", "real/sub"}));
    }

    // Unreadable folders side by side are dropped with their files; their siblings are scanned.
    void unreadableFolders() {
        Tree tree;
        if (!treefixture::ReachableUnprivileged(tree.root))
            QSKIP("the temporary folder cannot be reached without privileges");
        tree.Folder("a/inside");
        tree.Folder("b/inside");
        tree.Folder("c/inside");
        tree.Chmod("a", 0);
        tree.Chmod("b", 0);
        QStringList scanned;
        testsupport::ScriptedDialogs dialogs;
        {
            treefixture::Unprivileged asUser;
            scanned = Scan(tree.root, &dialogs);
        }
        tree.Chmod("a", 0755);
        tree.Chmod("b", 0755);
        QCOMPARE(scanned, Under(tree, {"", "c", "c/inside"}));
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    void unreadableStartingFolderIsDropped() {
        Tree tree;
        if (!treefixture::ReachableUnprivileged(tree.root))
            QSKIP("the temporary folder cannot be reached without privileges");
        tree.Folder("locked/inside");
        tree.Chmod("locked", 0);
        QStringList scanned;
        {
            treefixture::Unprivileged asUser;
            scanned = Scan(tree("locked"));
        }
        tree.Chmod("locked", 0755);
        QCOMPARE(scanned, QStringList());
    }

    void missingStartingFolderStaysAndAddsNothing() {
        Tree tree;
        QCOMPARE(Scan(tree("missing")), QStringList{tree("missing/")});
    }

    // Other events are handled while the scan runs.
    void yieldsWhileScanning() {
        Tree tree;
        tree.Folder("a/b");
        bool scanning = true;
        bool handledDuringScan = false;
        QTimer::singleShot(0, this, [&] { handledDuringScan = scanning; });
        Scan(tree.root);
        scanning = false;
        QVERIFY(handledDuringScan);
    }

    void acceptedFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("tif") << "*.tif" << QStringList{"photo.tif", "SCAN.TIF", ".shown.tif"};
        QTest::newRow("every file") << "*.*"
                                    << QStringList{"noext", "notes.txt", "photo.tif", "SCAN.TIF", ".shown.tif"};
        QTest::newRow("answer with a dot") << "*..tif" << QStringList{};
        QTest::newRow("txt") << "*.txt" << QStringList{"notes.txt"};
    }
    // "~" names and hidden files (attribute word 34) are not taken; a hidden link (1058) is.
    void acceptedFiles() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        Tree tree;
        tree.Files({"photo.tif", "~photo.tif", "~$temp.tif", ".hidden.tif", "SCAN.TIF", "notes.txt", "noext"});
        tree.Link(tree("photo.tif"), ".shown.tif");
        tree.Folder("folder.tif");

        QStringList paths;
        for (const QString& name : expected)
            paths << tree(name);
        std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
            return a.toUpper() < b.toUpper();
        });
        QCOMPARE(folderscan::AcceptedFiles(tree.root + u'/', pattern), paths);
    }

    // An entry with a doubled separator (the root "/" chosen in the picker gives "//") lists
    // paths with single separators.
    void acceptedFilesWithDoubledSeparator() {
        Tree tree;
        tree.Files({"a.tif", "sub/b.tif"});
        QCOMPARE(folderscan::AcceptedFiles(tree.root + QStringLiteral("//"), QStringLiteral("*.tif")),
                 QStringList{tree("a.tif")});
        QCOMPARE(folderscan::AcceptedFiles(tree.root + QStringLiteral("//sub//"), QStringLiteral("*.tif")),
                 QStringList{tree("sub/b.tif")});
    }

    // Each folder is handed over, in the result's order, as soon as it has been read and before
    // any folder of a deeper level is read; its files are listed from that reading.
    void foldersHandedOverAsRead() {
        Tree tree;
        tree.Files({"a.tif", "~a.tif", ".hidden.tif", "b.txt", "sub/c.TIF", "sub/deeper/d.tif"});
        tree.Link(tree("a.tif"), "sub/.e.tif");
        QStringList folderList{tree.root + u'/'};
        testsupport::ScriptedDialogs dialogs;
        QStringList handedOver;
        QStringList listed;
        folderscan::GetSubDirectories2016(folderList, true, dialogs.Host(),
                                         [&](const QString& entry, const files::FolderEntries* read) {
                                             QVERIFY(read);
                                             handedOver << entry;
                                             listed += folderscan::AcceptedFiles(entry, QStringLiteral("*.tif"), read);
                                             // Made now, in a folder that the scan has not read yet.
                                             if (handedOver.size() == 1)
                                                 tree.File("sub/deeper/new.tif");
                                         });
        QCOMPARE(folderList, Under(tree, {"", "sub", "sub/deeper"}));
        QCOMPARE(handedOver, folderList);
        const QStringList expected{tree("a.tif"), tree("sub/.e.tif"), tree("sub/c.TIF"), tree("sub/deeper/d.tif"),
                                   tree("sub/deeper/new.tif")};
        QCOMPARE(listed, expected);
        QStringList readAgain;
        for (const QString& entry : std::as_const(folderList))
            readAgain += folderscan::AcceptedFiles(entry, QStringLiteral("*.tif"));
        QCOMPARE(readAgain, expected);
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    void acceptedFilesOfAMissingFolderRaise() {
        Tree tree;
        int raised = 0;
        try {
            folderscan::AcceptedFiles(tree("missing/"), QStringLiteral("*.*"));
        } catch (const errors::ErrorRecord& error) {
            raised = error.number;
        }
        QCOMPARE(raised, int(errors::PathNotFound));
    }
};

QTEST_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
