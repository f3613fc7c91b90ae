// The sample files: the byte shift that hides their stored list, the list kept through the real
// settings store, its recording at start-up and "Load Sample/Example Files".

#include "filelist/sample_files.h"
#include "filelist/sample_scramble.h"
#include "filelist/tree_fixture.h"
#include "picture/picture_loader.h"
#include "shell/form1.h"
#include "support/shell_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

using testsupport::IsolatedSettings;
using testsupport::ScriptedDialogs;
using treefixture::Tree;

namespace {

const QString kKey = QString::fromLatin1(samples::kKeyWord);
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// Each int is cut to one char, so 200 gives the byte 0xC8; this lets the rows write byte values
// above 127 as plain numbers.
QByteArray Bytes(std::initializer_list<int> codes) {
    QByteArray bytes;
    for (int code : codes)
        bytes.append(static_cast<char>(code));
    return bytes;
}

// Every byte from 1 to 255, starting at first and wrapping round.
QByteArray EveryCode(int first) {
    QByteArray bytes;
    for (int i = 0; i < 255; ++i)
        bytes.append(static_cast<char>((first - 1 + i) % 255 + 1));
    return bytes;
}

// Returns the column-0 text of each top-level row, in list order, so the tests can compare both
// which entries are there and their order.
QStringList ListTexts(const Form1& form) {
    QStringList texts;
    for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
        texts << form.ListView1->topLevelItem(i)->text(0);
    return texts;
}

// Writes the value under "Snapshot" exactly as given, with no scrambling. The tests can then place
// any text in the store, including text the program itself would never write.
void StoreSnapshot(const IsolatedSettings& store, const QString& value) {
    store.Store(QStringLiteral("Snapshot"), value);
}

}  // namespace

class TestSampleFiles : public QObject {
    Q_OBJECT

    // A program folder whose "Samples" holds the given files (made empty).
    static void MakeSamples(const Tree& program, const QStringList& names) {
        program.Folder(QStringLiteral("Samples"));
        for (const QString& name : names)
            program.File(QStringLiteral("Samples/") + name);
    }

    // Builds the full paths "<program folder>/Samples/<name>" in the order given. The tests use
    // these as the expected recorded list, which sets the order.
    static QStringList SamplePaths(const QString& programFolder, const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << programFolder + QStringLiteral("/Samples/") + name;
        return paths;
    }

private slots:
    void byteWalk_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("scrambled");
        // 200 + 100 = 300 passes 255, so it comes back round to 300 − 255 = 45. The two rows after
        // it mark the edge: 255 is kept as it is, and 256 becomes 1, so 0 never appears.
        QTest::newRow("200 + 100 wraps to 45") << Bytes({200}) << Bytes({100}) << Bytes({45});
        QTest::newRow("155 + 100 is 255, no wrap") << Bytes({155}) << Bytes({100}) << Bytes({255});
        QTest::newRow("156 + 100 wraps to 1") << Bytes({156}) << Bytes({100}) << Bytes({1});
        // Each 'a' (97) is shifted by the key letter at its position. The key has eight letters,
        // so the ninth and tenth bytes use its first two letters again. No sum passes 255, so no
        // row value wraps.
        QTest::newRow("key repeats after its last letter")
            << QByteArray("aaaaaaaaaa") << QByteArray("velmuran")
            << Bytes({118 + 97, 101 + 97, 108 + 97, 109 + 97, 117 + 97, 114 + 97, 97 + 97, 110 + 97,
                      118 + 97, 101 + 97});
        QTest::newRow("empty") << QByteArray() << QByteArray("velmuran") << QByteArray();
    }

    void byteWalk() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, scrambled);
        QCOMPARE(samples::ScrambleBytes(plain, key), scrambled);
        // Each row is checked both ways, so that UnscrambleBytes is shown to reverse ScrambleBytes
        // exactly.
        QCOMPARE(samples::UnscrambleBytes(scrambled, key), plain);
    }

    void everyByteComesBackAtEveryKeyPlace() {
        // Each byte meets each letter of the key word, so 1 and 255 wrap both ways.
        const QByteArray key = kKey.toLatin1();
        // Each pass starts the run one code later. Every value then sits one place further along,
        // so across key.size() passes it meets every key letter, including 1 and 255 at the wrap
        // edges.
        for (int shift = 0; shift < key.size(); ++shift) {
            const QByteArray plain = EveryCode(1 + shift);
            const QByteArray scrambled = samples::ScrambleBytes(plain, key);
            QCOMPARE(scrambled.size(), plain.size());
            // A scrambled byte is always in 1..255, never 0, even when the plain input itself
            // holds 255 or 1.
            QVERIFY(!scrambled.contains('\0'));
            QCOMPARE(samples::UnscrambleBytes(scrambled, key), plain);
            // Unscrambling is a shift too: every scrambled text has its plain text.
            QCOMPARE(samples::ScrambleBytes(samples::UnscrambleBytes(plain, key), key), plain);
        }
    }

    // The text is shifted as its UTF-8 bytes, and each byte becomes one Latin-1 character. So the
    // length equals the UTF-8 byte count, not the QChar count, and unscrambling rebuilds the same
    // text.
    void scrambledTextKeepsOneCharacterPerByte() {
        const QString text = QStringLiteral("Ünïcødé 图.png");
        const QString scrambled = samples::ScrambleText(text, kKey);
        QCOMPARE(scrambled.size(), text.toUtf8().size());
        QCOMPARE(scrambled.toLatin1(), samples::ScrambleBytes(text.toUtf8(), kKey.toLatin1()));
        QCOMPARE(samples::UnscrambleText(scrambled, kKey), text);
        // Empty text scrambles to empty text.
        QCOMPARE(samples::ScrambleText(QString(), kKey), QString());
    }

    void throughTheSettingsStore_data() {
        QTest::addColumn<QString>("scrambled");
        QTest::newRow("empty") << QString();
        QTest::newRow("every code from 1") << QString::fromLatin1(EveryCode(1));
        QTest::newRow("every code from 255") << QString::fromLatin1(EveryCode(255));
        // These rows hold characters that a settings file could read as its own syntax: '@'
        // markers, surrounding spaces, commas, semicolons, quotes and backslashes. Each value must
        // still come back character for character.
        QTest::newRow("store's own markers") << QStringLiteral(" @Invalid() ");
        QTest::newRow("list-like") << QStringLiteral("a, b;c=\"d\"\\");
        QTest::newRow("paths") << samples::ScrambleText(
            QStringLiteral("/opt/p q/Samples/Ünïcødé 图.png|/opt/p q/Samples/a,b.bmp"), kKey);
    }

    void throughTheSettingsStore() {
        QFETCH(QString, scrambled);
        IsolatedSettings store;
        StoreSnapshot(store, scrambled);
        QCOMPARE(store.Stored(QStringLiteral("Snapshot")), scrambled);
        QCOMPARE(samples::UnscrambleText(store.Stored(QStringLiteral("Snapshot")), kKey),
                 samples::UnscrambleText(scrambled, kKey));
    }

    // The "Samples" files must be recorded when the form loads. A file in a subfolder is left out,
    // a dot file is kept, and the order is case-sensitive by code ('.' < 'A' < 'b' < 'Ü').
    void recordAndLoad() {
        IsolatedSettings store;
        Tree program;
        const QStringList names{QStringLiteral("b.gif"), QStringLiteral("A.bmp"),
                                QStringLiteral("Ünïcødé 图.png"), QStringLiteral(".hidden.wmf")};
        MakeSamples(program, names);
        program.Folder(QStringLiteral("Samples/sub"));
        program.File(QStringLiteral("Samples/sub/not-listed.tif"));
        const QStringList recorded = SamplePaths(
            program.root, {QStringLiteral(".hidden.wmf"), QStringLiteral("A.bmp"), QStringLiteral("b.gif"),
                           QStringLiteral("Ünïcødé 图.png")});

        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, program.root);
        // Loading the form shows no message box at all.
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QCOMPARE(samples::StoredSamplePaths(), recorded);
        // The stored value must differ from the plain paths joined by '|'. This shows the list is
        // kept scrambled and not as readable paths.
        QVERIFY(store.Stored(QStringLiteral("Snapshot")) != recorded.join(u'|'));  // not in clear

        // One entry is in the list already; the others are appended in recorded order.
        form.ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{recorded[2]}));
        form.PushButton5->click();
        QCOMPARE(ListTexts(form), QStringList({recorded[2], recorded[0], recorded[1], recorded[3]}));
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest question = dialogs.shownBoxes[0];
        QCOMPARE(question.text, kQuestion);
        QCOMPARE(question.title, form.AppTitle);
        QVERIFY(question.buttons == dialogs::Buttons::YesNo);
        // No answer is scripted here, and no URL is opened, so the question is treated as answered
        // No.
        QCOMPARE(dialogs.openedUrls, QStringList());  // answered No

        // A second load adds nothing and still asks.
        form.PushButton5->click();
        // Every recorded file is already listed, so a second load adds nothing, yet the question
        // box still appears.
        QCOMPARE(form.ListView1->topLevelItemCount(), 4);
        QCOMPARE(dialogs.shownBoxes.size(), 2);
        QCOMPARE(dialogs.shownBoxes[1].text, kQuestion);

        // A sample deleted since the recording is skipped quietly; Yes opens the sample folder.
        QVERIFY(QFile::remove(recorded[1]));
        // This click empties the list. The following load then shows only the files that still
        // exist, in recorded order, with A.bmp left out and no error box.
        form.PushButton4_Click();
        dialogs.answers = {dialogs::Answer::Yes};
        form.PushButton5_Click();
        QCOMPARE(ListTexts(form), QStringList({recorded[0], recorded[2], recorded[3]}));
        QCOMPARE(dialogs.shownBoxes.size(), 3);
        QCOMPARE(dialogs.openedUrls.size(), 1);
        // The folder URL points at the current program folder's "Samples/", trailing slash
        // included.
        QCOMPARE(QUrl(dialogs.openedUrls[0]).toLocalFile(), program.root + QStringLiteral("/Samples/"));
    }

    void movedProgramFolder() {
        IsolatedSettings store;
        Tree place;
        place.Folder(QStringLiteral("old/Samples"));
        place.File(QStringLiteral("old/Samples/one.png"));
        {
            ScriptedDialogs dialogs;
            Form1 form;
            testsupport::LoadForm(form, dialogs, place(QStringLiteral("old")));
        }
        QVERIFY(QDir().rename(place(QStringLiteral("old")), place(QStringLiteral("new"))));

        ScriptedDialogs dialogs;
        dialogs.answers = {dialogs::Answer::Yes};
        Form1 form;
        testsupport::LoadForm(form, dialogs, place(QStringLiteral("new")));
        // The recorded list stays as it was: it names the old place.
        QCOMPARE(samples::StoredSamplePaths(), QStringList{place(QStringLiteral("old/Samples/one.png"))});
        form.PushButton5_Click();
        // None of the recorded paths exist any more, so nothing is added. The folder opened on Yes
        // still follows the current program folder, "new".
        QCOMPARE(form.ListView1->topLevelItemCount(), 0);
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        QCOMPARE(dialogs.openedUrls.size(), 1);
        QCOMPARE(QUrl(dialogs.openedUrls[0]).toLocalFile(), place(QStringLiteral("new/Samples/")));
    }

    void emptyOrMissingSamplesFolderIsRecordedLater_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("empty folder") << true;
        QTest::newRow("no folder") << false;
    }

    void emptyOrMissingSamplesFolderIsRecordedLater() {
        QFETCH(bool, folderExists);
        IsolatedSettings store;
        Tree program;
        if (folderExists)
            MakeSamples(program, {});
        {
            ScriptedDialogs dialogs;
            Form1 form;
            testsupport::LoadForm(form, dialogs, program.root);
            QCOMPARE(dialogs.shownBoxes.size(), 0);  // no error box for a program without samples
            // When there are no sample files, or no folder at all, nothing is stored. That leaves
            // the list free to be recorded at a later start-up.
            QCOMPARE(store.Stored(QStringLiteral("Snapshot")), QString());
            form.PushButton5_Click();
            QCOMPARE(form.ListView1->topLevelItemCount(), 0);
            QCOMPARE(dialogs.shownBoxes.size(), 1);
            QCOMPARE(dialogs.shownBoxes[0].text, kQuestion);
        }
        // A file now exists under Samples, so the next start-up records it, and a load then lists
        // it.
        MakeSamples(program, {QStringLiteral("late.bmp")});
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, program.root);
        QCOMPARE(samples::StoredSamplePaths(), SamplePaths(program.root, {QStringLiteral("late.bmp")}));
        form.PushButton5_Click();
        QCOMPARE(ListTexts(form), SamplePaths(program.root, {QStringLiteral("late.bmp")}));
    }

    void storedValueThatIsNoSampleList() {
        // A hand-edited value: characters the shift never makes, and paths that do not exist.
        IsolatedSettings store;
        StoreSnapshot(store, QStringLiteral("图|||x"));
        Tree program;
        ScriptedDialogs dialogs;
        Form1 form;
        // Dialogs and ProgramFolder are set by hand instead of calling LoadForm. This skips the
        // start-up recording, so the hand-edited value stays in the store while the load reads it.
        form.Dialogs = dialogs.Host();
        form.ProgramFolder = program.root;
        // "图" lies outside Latin-1, and the '|' splits yield empty and non-existent paths. Even
        // so, the load adds nothing, shows only the usual question and raises no error.
        form.PushButton5_Click();
        QCOMPARE(form.ListView1->topLevelItemCount(), 0);
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        QCOMPARE(dialogs.shownBoxes[0].text, kQuestion);  // the question, no error box
    }

    void shippedSamplesBesideTheBuiltProgram() {
        // The shipped samples are looked for in "../Samples", relative to the folder of the test
        // binary.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Samples");
        // The list holds files only, sorted by name, so the comparison checks both which files
        // exist and their order.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, QStringList({QStringLiteral("balloons.gif"), QStringLiteral("flower.nef"),
                                     QStringLiteral("house.wmf"), QStringLiteral("lake.png"),
                                     QStringLiteral("smiley.ico"), QStringLiteral("sunset.bmp"),
                                     QStringLiteral("three_pages.tif")}));
        // The picture route's files come through the program's own loader.
        for (const QString& name : {QStringLiteral("balloons.gif"), QStringLiteral("house.wmf"),
                                    QStringLiteral("smiley.ico"), QStringLiteral("sunset.bmp")}) {
            // Of these files, only the four in this loop go through picture::LoadPicture. Each
            // must come back at least 48 × 48, and a PNG copy is saved to the artefacts folder.
            const QImage picture = picture::LoadPicture(folder + u'/' + name);
            QVERIFY2(picture.width() >= 48 && picture.height() >= 48, qPrintable(name));
            picture.save(QStringLiteral("%1/sample_%2.png").arg(testsupport::ArtefactsDir(), name));
        }
        // lake.png is read by QImage directly, and its size must be exactly 320 × 200.
        QCOMPARE(QImage(folder + QStringLiteral("/lake.png")).size(), QSize(320, 200));
    }
};

// QTEST_MAIN creates the application object that the Form1 widgets and the button clicks need.
QTEST_MAIN(TestSampleFiles)
#include "test_sample_files.moc"
