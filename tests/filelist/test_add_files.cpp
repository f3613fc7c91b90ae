#include "filelist/dialog_result.h"
#include "filelist/list_events.h"
#include "filelist/tree_fixture.h"
#include "shell/form1.h"
#include "support/test_support.h"

#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <algorithm>

using namespace listevents;
using treefixture::Tree;

namespace {

QMimeData* FileDrag(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A drop of local paths given by their bytes, as a file manager sends names that are not text.
QMimeData* RawFileDrag(const QList<QByteArray>& paths) {
    auto* data = new QMimeData;
    QByteArray list;
    for (const QByteArray& path : paths)
        list += "file://" + path.toPercentEncoding("/") + "\r\n";
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

// The box's text up to its path lines, and those lines.
QPair<QString, QStringList> BoxParts(const QString& text) {
    const qsizetype split = text.lastIndexOf(QStringLiteral("\n\n"));
    return {text.left(split), text.mid(split + 2).split(u'\n')};
}

}  // namespace

class TestAddFiles : public QObject {
    Q_OBJECT

    testsupport::ScriptedDialogs dialogs;
    QList<dialogs::OpenFilesRequest> fileDialogs;
    std::unique_ptr<Form1> form;

private slots:
    void init() {
        dialogs = testsupport::ScriptedDialogs();
        fileDialogs.clear();
        form = std::make_unique<Form1>();
        form->Dialogs = dialogs.Host();
        const auto scripted = form->Dialogs.openFiles;
        form->Dialogs.openFiles = [this, scripted](const dialogs::OpenFilesRequest& request) {
            fileDialogs.append(request);
            return scripted(request);
        };
    }
    void cleanup() { form.reset(); }

    void fileDialog_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("cancel") << QStringList{} << QStringList{};
        QTest::newRow("one file, unchanged") << QStringList{"/data//My Pictures/a b.png"}
                                             << QStringList{"/data//My Pictures/a b.png"};
        QTest::newRow("a name typed, any type") << QStringList{"/home/u/photo.jpeg"} << QStringList{"/home/u/photo.jpeg"};
        QTest::newRow("three in the root") << QStringList{"/a.png", "/b.png", "/c.png"}
                                           << QStringList{"/a.png", "/b.png", "/c.png"};
        QTest::newRow("several, cleaned up") << QStringList{"/p//q/b.tif", "/p//q/a.tif"}
                                             << QStringList{"/p/q/b.tif", "/p/q/a.tif"};
        QTest::newRow("several folders") << QStringList{"/x/a.png", "/y/z/b.png"} << QStringList{"/x/a.png", "/y/z/b.png"};
        QTest::newRow("the same file twice") << QStringList{"/x/a.png", "/x/a.png"} << QStringList{"/x/a.png", "/x/a.png"};
    }
    void fileDialog() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, expected);
        dialogs.openFilesAnswers << chosen;
        form->PushButton1->click();
        QCOMPARE(Texts(*form), expected);
        QVERIFY(dialogs.shownBoxes.isEmpty());

        QCOMPARE(fileDialogs.size(), 1);
        QCOMPARE(fileDialogs[0].title, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
        QCOMPARE(fileDialogs[0].filter,
                 QStringLiteral("All Pictures (*.bmp;*.gif;*.ico;*.wmf;*.png;*.tif;*.tiff;*.nef)|"
                                "*.bmp;*.gif;*.ico;*.wmf;*.png;*.tif;*.tiff;*.nef|"));
        QCOMPARE(fileDialogs[0].initialName, QString());
    }

    void addsAfterWhatIsThere() {
        dialogs.openFilesAnswers << QStringList{"/x/a.png"} << QStringList{"/x/a.png", "/x/b.png"};
        form->PushButton1->click();
        form->PushButton1->click();
        QCOMPARE(Texts(*form), (QStringList{"/x/a.png", "/x/a.png", "/x/b.png"}));
    }

    void tooManyFiles_data() {
        QTest::addColumn<int>("folderLength");
        QTest::addColumn<bool>("added");
        // 900 names of 29 characters, each after a NUL, and two NULs at the end: a folder of
        // 2998 characters fills the 30000 characters exactly.
        QTest::newRow("fills the buffer") << 2998 << true;
        QTest::newRow("one character over") << 2999 << false;
    }
    void tooManyFiles() {
        QFETCH(int, folderLength);
        QFETCH(bool, added);
        const QString folder = u'/' + QString(folderLength - 1, u'd');
        QStringList chosen;
        for (int i = 0; i < 900; ++i)
            chosen << folder + QStringLiteral("/photo_%1_of_the_holiday.tif").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(filelist::DialogResultText(chosen).size(), folderLength + 900 * 30);
        dialogs.openFilesAnswers << chosen;
        form->PushButton1->click();

        if (added) {
            QCOMPARE(Texts(*form), chosen);
            QVERIFY(dialogs.shownBoxes.isEmpty());
            return;
        }
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest& box = dialogs.shownBoxes.first();
        QCOMPARE(box.text, QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
        QCOMPARE(box.title, form->AppTitle);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        QCOMPARE(box.icon, dialogs::Icon::None);
    }

    // Dropped files go in as they are, whatever their type, existing or not, as often as dropped.
    void dropFiles() {
        Tree tree;
        tree.Files({"notes.txt", "~$draft.tif", ".hidden.tif"});
        const QStringList paths{tree("notes.txt"), tree("~$draft.tif"), tree(".hidden.tif"),
                                tree("notes.txt"), tree("vanished.png")};
        const std::unique_ptr<QMimeData> data(FileDrag(paths));
        QVERIFY(Drop(*form, *data));
        QCOMPARE(Texts(*form), paths);
    }

    // A dropped folder brings its own files (without "~" names and hidden files) before those of
    // its subfolders; two folders are each taken once, in the order dropped.
    void dropFolders() {
        Tree tree;
        tree.Files({"A/~$temp.tif", "A/.a.tif", "A/b.tif", "A/notes.txt", "A/sub/d.png", "B/e.nef"});
        tree.Link(tree("A/b.tif"), "A/.c.tif");  // hidden, but a link: not the bare hidden file
        tree.Folder("A/empty/deeper");
        tree.File("single.bmp");
        const std::unique_ptr<QMimeData> data(FileDrag({tree("single.bmp"), tree("A"), tree("B") + u'/'}));
        QVERIFY(Drop(*form, *data));
        QCOMPARE(Texts(*form), (QStringList{tree("single.bmp"), tree("A/.c.tif"), tree("A/b.tif"),
                                            tree("A/notes.txt"), tree("A/sub/d.png"), tree("B/e.nef")}));
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // Chosen files follow the folder scan's rules: a name that is not text (which the dialog
    // gives with U+FFFD in place of its bytes) or a path too long is left out and said in one
    // box; every other name goes in as it is.
    void fileDialogLeavesOutWhatTheFileSystemCannotTake() {
        Tree tree;
        tree.Raw("caf\xe9.tif");
        tree.File(QStringLiteral("odd?\nname.tif"));
        const QString tooLong = tree(QString(200, u'd') + QStringLiteral("/") + QString(4000, u'x') + QStringLiteral(".tif"));
        dialogs.openFilesAnswers << QStringList{tree(QStringLiteral("odd?\nname.tif")),
                                                tree(QStringLiteral("caf\uFFFD.tif")), tooLong};
        form->PushButton1->click();

        QCOMPARE(Texts(*form), QStringList{tree(QStringLiteral("odd?\nname.tif"))});
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const auto [summary, lines] = BoxParts(dialogs.shownBoxes.first().text);
        QCOMPARE(summary, QStringLiteral("2 files could not be added to the list.\n\nNames that are not valid UTF-8 "
                                         "text: 1 file.\nPaths longer than 4095 bytes: 1 file."));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], tree(QStringLiteral("caf\\xE9.tif")));
        QVERIFY2(treefixture::ShowsPath(lines[1], tooLong), qPrintable(lines[1]));
        QCOMPARE(dialogs.shownBoxes.first().title, form->AppTitle);
    }

    // Drops follow the same rules, for dropped files and folders and for the folders' contents;
    // a file dropped after a folder goes in after that folder's files.
    void dropLeavesOutWhatTheFileSystemCannotTake() {
        Tree tree;
        tree.Raw("caf\xe9.tif");
        tree.Raw("na\xefve/in.tif");
        tree.Raw("ok/in\xe9.tif");
        tree.Files({QStringLiteral("odd?\nname.tif"), QStringLiteral("ok/in.tif")});
        const QByteArray root = QFile::encodeName(tree.root);
        const QByteArray odd = root + "/odd?\nname.tif";
        // Sent as text by a program that cannot hold the name either: U+FFFD in place of its byte.
        const QByteArray mangled = root + "/caf\xef\xbf\xbd.tif";
        const QByteArray tooLong = root + '/' + QByteArray(4100, 'x');
        const std::unique_ptr<QMimeData> data(
            RawFileDrag({odd, root + "/caf\xe9.tif", root + "/na\xefve", root + "/ok", tooLong, mangled, odd}));
        QVERIFY(Drop(*form, *data));

        QCOMPARE(Texts(*form), (QStringList{QFile::decodeName(odd), tree("ok/in.tif"), QFile::decodeName(odd)}));
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const auto [summary, lines] = BoxParts(dialogs.shownBoxes.first().text);
        QCOMPARE(summary, QStringLiteral("4 files and 1 folder could not be added to the list.\n\nNames that are not "
                                         "valid UTF-8 text: 3 files and 1 folder.\nPaths longer than 4095 bytes: "
                                         "1 file.\nA folder is left out with everything in it."));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], tree(QStringLiteral("caf\\xE9.tif")));
        QCOMPARE(lines[1], tree(QStringLiteral("na\\xEFve/")));
        QCOMPARE(lines[2], tree(QStringLiteral("ok/in\\xE9.tif")));
        QVERIFY2(treefixture::ShowsPath(lines[3], QFile::decodeName(tooLong)), qPrintable(lines[3]));
        QCOMPARE(lines[4], tree(QStringLiteral("caf\\xE9.tif")));
    }

    // A dropped folder's files are in the list while the folders below it are still scanned.
    void dropFillsWhileScanning() {
        Tree tree;
        tree.Files({"a.tif", "b.tif", "sub/c.tif", "sub/deeper/d.tif"});
        const std::unique_ptr<QMimeData> data(FileDrag({tree.root}));
        QList<int> sizes;  // the list's length at every pass of the event loop
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] { sizes << form->ListView1->topLevelItemCount(); });
        watch.start();
        QVERIFY(Drop(*form, *data));
        watch.stop();

        QCOMPARE(Texts(*form), (QStringList{tree("a.tif"), tree("b.tif"), tree("sub/c.tif"), tree("sub/deeper/d.tif")}));
        QVERIFY2(std::any_of(sizes.cbegin(), sizes.cend(), [](int size) { return size > 0 && size < 4; }),
                 qPrintable(QString::number(sizes.size())));
    }

    void dropEmptyTree() {
        Tree tree;
        tree.Folder("nothing/here/either");
        const std::unique_ptr<QMimeData> data(FileDrag({tree("nothing")}));
        QVERIFY(Drop(*form, *data));
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // Anything that is not a list of local files is refused and adds nothing.
    void dropRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("web address") << "web";
        QTest::newRow("web address among files") << "mixed";
    }
    void dropRefused() {
        QFETCH(QString, kind);
        QMimeData data;
        if (kind == QLatin1String("text"))
            data.setText(QStringLiteral("/etc/hostname"));
        else if (kind == QLatin1String("web"))
            data.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
        else
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname")),
                          QUrl(QStringLiteral("https://example.org/a.png"))});
        QVERIFY(!form->ListView1_OLEDragOver(&data));
        QVERIFY(!Drop(*form, data));

        // Released anyway: the drop is still not taken.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport(*form), &drop);
        QCoreApplication::processEvents();
        QVERIFY(!drop.isAccepted());
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestAddFiles)
#include "test_add_files.moc"
