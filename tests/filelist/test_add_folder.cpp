#include "filelist/list_events.h"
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

QString Stored(const char* key) {
    return settings::GetSetting(QString::fromLatin1(settings::kAppName), QString::fromLatin1(settings::kSection),
                                QString::fromLatin1(key), QStringLiteral("<missing>"));
}

void Store(const char* key, const QString& value) {
    settings::SaveSetting(QString::fromLatin1(settings::kAppName), QString::fromLatin1(settings::kSection),
                          QString::fromLatin1(key), value);
}

// Records the list's texts at every pass of the event loop while during() holds.
struct ListWatch {
    QTimer timer;
    QList<QStringList> seen;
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
    testsupport::ScriptedDialogs dialogs;
    QStringList pickerInitialFolders;
    QStringList pickerTitles;
    std::unique_ptr<Form1> form;
    std::unique_ptr<Tree> tree;

    QStringList InTree(const QStringList& relatives) const {
        QStringList paths;
        for (const QString& relative : relatives)
            paths << (*tree)(relative);
        return paths;
    }

private slots:
    void initTestCase() { treefixture::IsolateSettings(settingsDir.path()); }

    void init() {
        QFile::remove(settingsDir.filePath(QStringLiteral("Veskadorn.conf")));
        dialogs = testsupport::ScriptedDialogs();
        pickerInitialFolders.clear();
        pickerTitles.clear();
        form = std::make_unique<Form1>();
        form->Dialogs = dialogs.Host();
        const auto scripted = form->Dialogs.browseForFolder;
        form->Dialogs.browseForFolder = [this, scripted](const QString& title, const QString& initial) {
            pickerTitles << title;
            pickerInitialFolders << initial;
            return scripted(title, initial);
        };
        tree = std::make_unique<Tree>();
        tree->Files({"top.tif", "~top.tif", ".hidden.tif", "notes.txt", "Sub/inner.TIF", "Sub/deeper/last.tif",
                     "Sub/deeper/other.png", "b/second.tif"});
    }
    void cleanup() {
        form.reset();
        tree.reset();
    }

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
        dialogs.inputAnswers << answer;
        dialogs.folderAnswers << tree->root;
        form->PushButton3->click();

        QCOMPARE(Texts(*form), InTree(expected));
        QVERIFY(!form->IsBusy());
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // The prompts, and the stored answer and folder offered the next time.
    void remembersExtensionAndFolder() {
        dialogs.inputAnswers << QStringLiteral("png") << QStringLiteral("tif");
        dialogs.folderAnswers << (*tree)("Sub") << (*tree)("b");
        form->PushButton3->click();
        form->PushButton3->click();

        QCOMPARE(dialogs.shownInputs.size(), 2);
        QCOMPARE(dialogs.shownInputs[0].prompt,
                 QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                "files, doc for all doc files, etc.)"));
        QCOMPARE(dialogs.shownInputs[0].title, form->AppTitle);
        QCOMPARE(dialogs.shownInputs[0].defaultAnswer, QStringLiteral("tif"));
        QCOMPARE(dialogs.shownInputs[1].defaultAnswer, QStringLiteral("png"));
        QCOMPARE(pickerTitles, (QStringList{"Please select folder:", "Please select folder:"}));
        QCOMPARE(pickerInitialFolders, (QStringList{QString(), (*tree)("Sub")}));
        QCOMPARE(Stored("Extension"), QStringLiteral("tif"));
        QCOMPARE(Stored("LastFolder"), (*tree)("b"));
        QCOMPARE(Texts(*form), InTree({"Sub/deeper/other.png", "b/second.tif"}));
    }

    void cancelled_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("storedExtension");
        QTest::newRow("input box") << "" << "" << "png";
        QTest::newRow("folder picker") << "tif" << "" << "tif";
    }
    // Cancelling ends quietly; a cancelled step leaves its stored value alone.
    void cancelled() {
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, storedExtension);
        Store("Extension", QStringLiteral("png"));
        Store("LastFolder", QStringLiteral("/before"));
        dialogs.inputAnswers << answer;
        dialogs.folderAnswers << folder;
        form->PushButton3->click();

        QCOMPARE(pickerTitles.size(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(Stored("Extension"), storedExtension);
        QCOMPARE(Stored("LastFolder"), QStringLiteral("/before"));
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);
        QVERIFY(!form->IsBusy());
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // The window is busy while the scan runs: it handles events, but removal is refused.
    void busyWhileScanning() {
        filelist::AppendItem(form->ListView1, QStringLiteral("/already/there.tif"));
        bool busySeen = false;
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
        QCOMPARE(form->ListView1->topLevelItemCount(), 5);
    }

    // Each folder's files are in the list while the scan goes on to the next folders, in the
    // list's final order.
    void listFillsWhileScanning() {
        ListWatch watch(*form, [this] { return form->IsBusy(); });
        dialogs.inputAnswers << QStringLiteral("tif");
        dialogs.folderAnswers << tree->root;
        form->PushButton3->click();

        const QStringList final = Texts(*form);
        QCOMPARE(final.size(), 4);
        bool grewDuringScan = false;
        for (const QStringList& seen : std::as_const(watch.seen)) {
            QCOMPARE(final.mid(0, seen.size()), seen);
            grewDuringScan = grewDuringScan || (!seen.isEmpty() && seen.size() < final.size());
        }
        QVERIFY(grewDuringScan);
    }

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
