/*
 * Drives the add-folder button (PushButton3) of Form1 end to end against temporary file trees,
 * with ScriptedDialogs answering the input box, folder picker and message boxes. Each test queues
 * answers in dialogs, clicks the button, then checks the list texts, the prompts shown, the stored
 * settings and any box. init builds a fresh form and tree for every test and wraps the scripted
 * picker so its titles and initial folders are recorded; cleanup destroys the form before the
 * tree. treeShapes uses Expand to build paths of exact byte lengths, and ListWatch samples the
 * list while the form reports busy.
 */
#include "filelist/list_events.h"
#include "platform/path_limits.h"
#include "filelist/list_items.h"
#include "filelist/tree_fixture.h"
#include "shell/form1.h"
#include "platform/settings_store.h"
#include "support/test_support.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace listevents;
using treefixture::Tree;

namespace {

// Reads a key of the application's settings section; "<missing>" comes back for a key never
// written, so a comparison against a real value fails visibly instead of matching an empty
// default.
QString Stored(const char* key) {
    return settings::GetSetting(QString::fromLatin1(settings::kAppName), QString::fromLatin1(settings::kSection),
                                QString::fromLatin1(key), QStringLiteral("<missing>"));
}

// Writes into the same section Stored reads, letting a test seed values before the click.
void Store(const char* key, const QString& value) {
    settings::SaveSetting(QString::fromLatin1(settings::kAppName), QString::fromLatin1(settings::kSection),
                          QString::fromLatin1(key), value);
}

// Relative paths of a table row: "{to:N}" stands for folders that make root + "/" + them exactly N
// bytes long.
QByteArray Expand(const QByteArray& root, QByteArray relative) {
    // Only the first "{to:N}" is expanded, and a path without one comes back unchanged. Example:
    // for "{to:4000}ab", at is 0 and end is 8, so mid(4, 4) gives "4000", FoldersTo(root, 4000)
    // replaces the marker and "ab" follows it.
    const qsizetype at = relative.indexOf("{to:");
    if (at < 0)
        return relative;
    const qsizetype end = relative.indexOf('}', at);
    const qsizetype bytes = relative.mid(at + 4, end - at - 4).toLongLong();
    return relative.left(at) + rawentries::FoldersTo(root, bytes) + relative.mid(end + 1);
}

// Records the list's texts at every pass of the event loop while during() holds.
struct ListWatch {
    // With interval 0 the timer fires on each pass of the event loop, so samples follow the form's
    // own processing during the scan.
    QTimer timer;
    QList<QStringList> seen;
    // during is copied into the lambda because the caller may pass a temporary; form and the watch
    // are captured by reference, so the watch must not outlive the form.
    ListWatch(Form1& form, const std::function<bool()>& during) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&form, this, during] {
            if (during())
                seen << Texts(form);
        });
        timer.start();
    }
};

}  // namespace

class TestAddFolder : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Answers queued by a test are taken in order by the form's dialog calls; it also records the
    // inputs and boxes that were shown.
    testsupport::ScriptedDialogs dialogs;
    // Filled by the picker wrapper installed in init, one entry per picker call, as is
    // pickerTitles.
    QStringList pickerInitialFolders;
    QStringList pickerTitles;
    std::unique_ptr<Form1> form;
    std::unique_ptr<Tree> tree;

    // Turns names relative to the tree into full paths, in the given order, for comparison with
    // the list's texts.
    QStringList InTree(const QStringList& relatives) const {
        QStringList paths;
        for (const QString& relative : relatives)
            paths << (*tree)(relative);
        return paths;
    }

private slots:
    void initTestCase() { treefixture::IsolateSettings(settingsDir.path()); }

    void init() {
        // Removing the settings file gives every test a start with no stored extension or folder,
        // so the first prompt offers the default "tif".
        QFile::remove(settingsDir.filePath(QStringLiteral("Veskadorn.conf")));
        dialogs = testsupport::ScriptedDialogs();
        pickerInitialFolders.clear();
        pickerTitles.clear();
        form = std::make_unique<Form1>();
        form->Dialogs = dialogs.Host();
        // The scripted picker is kept before being replaced, so the wrapper can record title and
        // initial folder and still return the queued answer.
        const auto scripted = form->Dialogs.browseForFolder;
        form->Dialogs.browseForFolder = [this, scripted](const QString& title, const QString& initial) {
            pickerTitles << title;
            pickerInitialFolders << initial;
            return scripted(title, initial);
        };
        tree = std::make_unique<Tree>();
        // The tree holds a "~" name, a hidden file, a ".txt", a ".png" and an upper-case ".TIF",
        // so the answer tests cover what is skipped and that extensions match regardless of case.
        tree->Files({"top.tif", "~top.tif", ".hidden.tif", "notes.txt", "Sub/inner.TIF", "Sub/deeper/last.tif",
                     "Sub/deeper/other.png", "b/second.tif"});
    }
    void cleanup() {
        // The form goes before the tree it may still refer to.
        form.reset();
        tree.reset();
    }

    // Expected order is the root's files, then each subfolder's, level by level, names compared
    // without case: "b/second.tif" comes before "Sub/inner.TIF" because "b" sorts before "s".
    // "~top.tif" and ".hidden.tif" appear in no row, and the answer ".tif" matches nothing.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("tif") << "tif"
                             << QStringList{"top.tif", "b/second.tif", "Sub/inner.TIF", "Sub/deeper/last.tif"};
        QTest::newRow("all files") << "*"
                                   << QStringList{"notes.txt", "top.tif", "b/second.tif", "Sub/inner.TIF",
                                                  "Sub/deeper/last.tif", "Sub/deeper/other.png"};
        QTest::newRow("with a dot") << ".tif" << QStringList{};
        QTest::newRow("png") << "png" << QStringList{"Sub/deeper/other.png"};
    }
    // The files of the answer's type, folder by folder, level by level.
    void answers() {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        // One input answer and one folder answer are queued for the single click.
        dialogs.inputAnswers << answer;
        dialogs.folderAnswers << tree->root;
        form->PushButton3->click();

        QCOMPARE(Texts(*form), InTree(expected));
        // By the time click() returns the scan has ended, so the form is no longer busy and no box
        // was needed.
        QVERIFY(!form->IsBusy());
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // The prompts, and the stored answer and folder offered the next time.
    void remembersExtensionAndFolder() {
        // Two clicks take the queued answers in order: "png" with folder Sub, then "tif" with
        // folder b.
        dialogs.inputAnswers << QStringLiteral("png") << QStringLiteral("tif");
        dialogs.folderAnswers << (*tree)("Sub") << (*tree)("b");
        form->PushButton3->click();
        form->PushButton3->click();

        QCOMPARE(dialogs.shownInputs.size(), 2);
        QCOMPARE(dialogs.shownInputs[0].prompt,
                 QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                "files, doc for all doc files, etc.)"));
        QCOMPARE(dialogs.shownInputs[0].title, form->AppTitle);
        // With nothing stored the first prompt offers "tif"; the second offers "png", the answer
        // saved by the first click.
        QCOMPARE(dialogs.shownInputs[0].defaultAnswer, QStringLiteral("tif"));
        QCOMPARE(dialogs.shownInputs[1].defaultAnswer, QStringLiteral("png"));
        QCOMPARE(pickerTitles, (QStringList{"Please select folder:", "Please select folder:"}));
        // The first picker opens with an empty initial folder, the second at the folder chosen by
        // the first click.
        QCOMPARE(pickerInitialFolders, (QStringList{QString(), (*tree)("Sub")}));
        QCOMPARE(Stored("Extension"), QStringLiteral("tif"));
        QCOMPARE(Stored("LastFolder"), (*tree)("b"));
        // The list keeps the first click's items and adds the second click's after them.
        QCOMPARE(Texts(*form), InTree({"Sub/deeper/other.png", "b/second.tif"}));
    }

    void cancelled_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("storedExtension");
        // An empty answer stands for cancelling that dialog. In the "input box" row the picker is
        // never opened, so its queued answer is unused.
        QTest::newRow("input box") << "" << "" << "png";
        QTest::newRow("folder picker") << "tif" << "" << "tif";
    }
    // Cancelling ends quietly; a cancelled step leaves its stored value alone.
    void cancelled() {
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, storedExtension);
        // Both keys are seeded so that any change made by the cancelled run would show.
        Store("Extension", QStringLiteral("png"));
        Store("LastFolder", QStringLiteral("/before"));
        dialogs.inputAnswers << answer;
        dialogs.folderAnswers << folder;
        form->PushButton3->click();

        // The picker opens only after the input box was answered.
        QCOMPARE(pickerTitles.size(), answer.isEmpty() ? 0 : 1);
        // In the "folder picker" row the answered extension is stored although the picker was then
        // cancelled; LastFolder keeps "/before" in both rows.
        QCOMPARE(Stored("Extension"), storedExtension);
        QCOMPARE(Stored("LastFolder"), QStringLiteral("/before"));
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
        QVERIFY(!form->IsBusy());
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // The window is busy while the scan runs: it handles events, but removal is refused.
    void busyWhileScanning() {
        // An item already in the list shows whether Clear List or Delete removed anything during
        // the scan.
        filelist::AppendItem(form->ListView1, QStringLiteral("/already/there.tif"));
        bool busySeen = false;
        // The single shot runs from the event loop the scan keeps turning, so it sees the form
        // busy and tries Clear List and Delete mid-scan; both must be refused.
        QTimer::singleShot(0, this, [&] {
            busySeen = form->IsBusy();
            form->PushButton4->click();
            form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
            QTest::keyClick(form->ListView1, Qt::Key_Delete);
        });
        dialogs.inputAnswers << QStringLiteral("tif");
        dialogs.folderAnswers << tree->root;
        form->PushButton3->click();

        QVERIFY(busySeen);
        QVERIFY(!form->IsBusy());
        QCOMPARE(Texts(*form).first(), QStringLiteral("/already/there.tif"));
        // One existing item plus the tree's four "tif" files makes 5.
        QCOMPARE(form->ListView1->topLevelItemCount(), 5);
    }

    // Tree shapes at the file system's limits: what the list gets, and the one box that says
    // what was left out and why (no box when nothing was). The answer is "*" (every file).
    void treeShapes_data() {
        QTest::addColumn<QList<QByteArray>>("entries");  // files, and folders ending in "/"
        QTest::addColumn<QList<QByteArray>>("listed");
        QTest::addColumn<QString>("message");          // the box's text before its path lines
        QTest::addColumn<QList<QByteArray>>("shown");  // the path lines ("/..." below the root), then others

        // "level/" is 6 bytes, so depth 200 makes 1200 bytes of folders: past 260 characters but
        // far below 4095 bytes, so files at depths 1, 100 and 200 are all listed and no box
        // appears.
        QByteArray nested;
        QList<QByteArray> deepFiles;
        for (int depth = 1; depth <= 200; ++depth) {
            nested += "level/";
            if (depth == 1 || depth == 100 || depth == 200)
                deepFiles << nested + "at" + QByteArray::number(depth) + ".tif";
        }
        QTest::newRow("200 nested folders, far past 260 characters")
            << deepFiles << deepFiles << QString() << QList<QByteArray>{};

        // The "{to:4000}" folders make root plus them 4000 bytes, so the file of 95 bytes ends at
        // 4095 and is listed, while the extra 'g' makes 4096 and is reported.
        const QByteArray f95(95, 'f');
        QTest::newRow("a file at the limit, and one a byte beyond")
            << QList<QByteArray>{"{to:4000}" + f95, "{to:4000}" + f95 + 'g'} << QList<QByteArray>{"{to:4000}" + f95}
            << QStringLiteral("1 file could not be added to the list.\n\nPaths longer than 4095 bytes: 1 file.")
            << QList<QByteArray>{"/{to:4000}" + f95 + 'g'};

        const QByteArray fits(94, 'f');    // this folder's path with its "/" is 4095 bytes
        const QByteArray beyond(95, 'g');  // and this one's 4096
        // The folder of 4096 bytes with its "/" is left out with everything under it and counts as
        // one folder; "x" in the fitting folder is 4095 + 1 = 4096 bytes and is the one file.
        // ok.tif is still listed.
        QTest::newRow("a folder at the limit, and a chain going on beyond it")
            << QList<QByteArray>{"{to:4000}" + fits + "/x", "{to:4000}" + beyond + "/deeper/still/y.tif",
                                 "{to:4000}ok.tif"}
            << QList<QByteArray>{"{to:4000}ok.tif"}
            << QStringLiteral("1 file and 1 folder could not be added to the list.\n\nPaths longer than 4095 bytes: "
                              "1 file and 1 folder.\nA folder is left out with everything in it.")
            << QList<QByteArray>{"/{to:4000}" + beyond + '/', "/{to:4000}" + fits + "/x"};

        // Quotes, stars and question marks are plain name bytes here; order is root files first
        // ("say" before "star" before "what"), then the folders' files.
        QTest::newRow("question marks, stars and quotes")
            << QList<QByteArray>{"what?.tif", "why?/in.tif", "star*.tif", "say \"hi\".tif", "it's/x.tif"}
            << QList<QByteArray>{"say \"hi\".tif", "star*.tif", "what?.tif", "it's/x.tif", "why?/in.tif"}
            << QString() << QList<QByteArray>{};

        // Control characters do not stop a name being listed; order again gives root files, then
        // "esc" folder before "two" folder.
        QTest::newRow("line breaks and control characters")
            << QList<QByteArray>{"line\nbreak.tif", "two\nlines/in.tif", "tab\there.tif", "esc\x1b/x.tif"}
            << QList<QByteArray>{"line\nbreak.tif", "tab\there.tif", "esc\x1b/x.tif", "two\nlines/in.tif"}
            << QString() << QList<QByteArray>{};

        // Names left out in any case ("~", hidden files) are not counted.
        QTest::newRow("names that are not UTF-8")
            << QList<QByteArray>{"caf\xe9.tif", "na\xefve/in.tif", "ok.tif", "~caf\xe9.tif", ".hid\xe9.tif"}
            << QList<QByteArray>{"ok.tif"}
            << QStringLiteral("1 file and 1 folder could not be added to the list.\n\nNames that are not valid UTF-8 "
                              "text: 1 file and 1 folder.\nA folder is left out with everything in it.")
            << QList<QByteArray>{"/na\xefve/", "/caf\xe9.tif"};

        // Seven files give five path lines and then "and 2 more"; both reasons are counted in one
        // box.
        QTest::newRow("both reasons, more than the box shows")
            << QList<QByteArray>{"a\xe9", "b\xe9", "c\xe9", "d\xe9", "e\xe9", "f\xe9", "{to:4000}" + f95 + 'g'}
            << QList<QByteArray>{}
            << QStringLiteral("7 files could not be added to the list.\n\nNames that are not valid UTF-8 text: "
                              "6 files.\nPaths longer than 4095 bytes: 1 file.")
            << QList<QByteArray>{"/a\xe9", "/b\xe9", "/c\xe9", "/d\xe9", "/e\xe9", "and 2 more"};
    }
    void treeShapes() {
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QList<QByteArray>, listed);
        QFETCH(QString, message);
        QFETCH(QList<QByteArray>, shown);
        // Each row builds its own tree, so rows share no entries.
        Tree shapes;
        // The root is taken as bytes so Expand and raw names work on bytes, which names that are
        // not UTF-8 need.
        const QByteArray root = QFile::encodeName(shapes.root);
        for (const QByteArray& entry : std::as_const(entries))
            shapes.Raw(Expand(root, entry));
        dialogs.inputAnswers << QStringLiteral("*");
        dialogs.folderAnswers << shapes.root;
        form->PushButton3->click();

        QStringList expected;
        for (const QByteArray& relative : std::as_const(listed))
            expected << QFile::decodeName(root + '/' + Expand(root, relative));
        QCOMPARE(Texts(*form), expected);
        QVERIFY(!form->IsBusy());
        if (message.isEmpty()) {
            QVERIFY(dialogs.shownBoxes.isEmpty());
            return;
        }
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest& box = dialogs.shownBoxes.first();
        QCOMPARE(box.title, form->AppTitle);
        QCOMPARE(box.icon, dialogs::Icon::None);
        // The text is split at its last blank line: the part before is the summary compared with
        // message, the part after has one line per path or "and N more".
        const qsizetype split = box.text.lastIndexOf(QStringLiteral("\n\n"));
        QCOMPARE(box.text.left(split), message);
        const QStringList lines = box.text.mid(split + 2).split(u'\n');
        QCOMPARE(lines.size(), shown.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Lines not starting with "/" are compared literally; path lines go through ShowsPath
            // against the printable form of root plus the expanded path.
            if (!shown[i].startsWith('/')) {
                QCOMPARE(lines[i], QString::fromUtf8(shown[i]));
                continue;
            }
            const QString path = pathlimits::Printable(root + Expand(root, shown[i]));
            QVERIFY2(treefixture::ShowsPath(lines[i], path), qPrintable(lines[i] + QStringLiteral(" for ") + path));
        }
    }

    // The chosen folder itself may have a name that is not text (a dialog shows it with U+FFFD
    // in place of its bytes): it is not scanned, and the box says so.
    void chosenFolderNotText() {
        Tree shapes;
        shapes.Raw("caf\xe9/in.tif");
        dialogs.inputAnswers << QStringLiteral("*");
        // The folder answer carries U+FFFD where the name has a byte that is not UTF-8, as a
        // dialog would return it; the box's last line names the real byte as an escape.
        dialogs.folderAnswers << shapes.root + QStringLiteral("/caf\uFFFD");
        form->PushButton3->click();

        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const QString text = dialogs.shownBoxes.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("1 folder could not be added")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n\n") + shapes.root + QStringLiteral("/caf\\xE9/")), qPrintable(text));
    }

    // Each folder's files are in the list while the scan goes on to the next folders, in the
    // list's final order.
    void listFillsWhileScanning() {
        // Samples are taken only while the form is busy, so the lists seen before the click and
        // after the scan are not recorded.
        ListWatch watch(*form, [this] { return form->IsBusy(); });
        dialogs.inputAnswers << QStringLiteral("tif");
        dialogs.folderAnswers << tree->root;
        form->PushButton3->click();

        const QStringList final = Texts(*form);
        QCOMPARE(final.size(), 4);
        bool grewDuringScan = false;
        for (const QStringList& seen : std::as_const(watch.seen)) {
            // Each sample must be a leading part of the final list, so items are only appended
            // during the scan, never reordered or replaced.
            QCOMPARE(final.mid(0, seen.size()), seen);
            // Growth during the scan needs a sample that is neither empty nor already complete.
            grewDuringScan = grewDuringScan || (!seen.isEmpty() && seen.size() < final.size());
        }
        QVERIFY(grewDuringScan);
    }

    // The list does not drop duplicates: the same folder scanned twice appends its one png twice.
    void sameFolderTwiceAddsTwice() {
        dialogs.inputAnswers << QStringLiteral("png") << QStringLiteral("png");
        dialogs.folderAnswers << tree->root << tree->root;
        form->PushButton3->click();
        form->PushButton3->click();
        QCOMPARE(Texts(*form), InTree({"Sub/deeper/other.png", "Sub/deeper/other.png"}));
    }
};

QTEST_MAIN(TestAddFolder)
#include "test_add_folder.moc"
