/*
 * Checks the file helpers against a real scratch folder: path text splitting, existence tests,
 * name patterns, folder listings, attributes, deleting, copying and writing files. Each test
 * builds a Fixture, which is a temporary folder holding a regular file, a dotfile, a subfolder and
 * three symbolic links, and then compares helper results with what raw POSIX calls and QFile
 * report. Helpers report failures by throwing errors::ErrorRecord, and RaisedBy turns that into a
 * number so that rows can compare it. Each foo_data slot fills a table, and QtTest runs foo once
 * per row, so every row gets its own fresh fixture.
 */
#include "picture/error_record.h"
#include "platform/file_helpers.h"
#include "platform/file_pattern.h"
#include "platform/file_write.h"
#include "platform/path_text.h"
#include "support/raw_entries.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace files;

namespace {

// The error number raised by f, or 0 when it returned normally.
int RaisedBy(const std::function<void()>& f) {
    // Only ErrorRecord is caught here; any other exception escapes and fails the running test, so
    // 0 always means f returned normally.
    try {
        f();
    } catch (const errors::ErrorRecord& e) {
        return e.number;
    }
    return 0;
}

// QVERIFY2 inside a void helper records the failure and returns from Put only, so the calling test
// carries on but is already marked failed.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The "<unreadable>" marker keeps an unopenable file from comparing equal to an expected empty
// content.
QByteArray Get(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// symlink does not require the target to exist, which is how the fixture gets its dangling link.
void Link(const QString& target, const QString& link) {
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

// The stat result is not checked; st is zero-initialised, so a failed stat yields mode 0. Masking
// with 07777 drops the file type bits, so results compare directly with values like 0640.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// umask can only be read by setting it, so the old mask is put straight back. With a mask of 022,
// the tests expect new files to get 0666 & ~022 = 0644.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Hidden and system entries are included and "." and ".." are left out; sorting makes the
// comparisons independent of directory order.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    names.sort();
    return names;
}

// A scratch folder: files "a.jpg", ".hidden.jpg", folder "sub.jpg", links to a file and to a folder.
struct Fixture {
    // Removes the whole tree when the fixture goes out of scope.
    QTemporaryDir dir;
    QString root;
    // dir is declared before root, so it is already constructed when dir.path() is read here; the
    // final '/' lets operator() simply append names.
    Fixture() : root(dir.path() + u'/') {
        Put(root + "a.jpg", "a");
        Put(root + ".hidden.jpg", "h");
        QDir(root).mkdir("sub.jpg");
        Link(root + "a.jpg", root + "link.jpg");
        Link(root + "sub.jpg", root + "dirlink.jpg");
        // "gone" is never created, so dangling.jpg points nowhere.
        Link(root + "gone", root + "dangling.jpg");
    }
    // No separator is added: f("a.jpg") is root + "a.jpg", and f("") is the root folder itself.
    QString operator()(const QString& name) const { return root + name; }
};

// The entries of folder other than its subfolders, read the way the folder scan reads them.
FolderEntries ReadEntries(const QString& folder) {
    // An unopenable folder gives an empty record rather than a failure.
    FolderEntries record;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return record;
    while (const dirent* entry = ::readdir(dir)) {
        // Only DT_DIR entries are skipped. A symbolic link arrives as DT_LNK and is passed as not
        // regular, so the listing has to resolve it later, which folderEntriesLinks relies on.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 && entry->d_type != DT_DIR)
            AddFolderEntry(record, entry->d_name, entry->d_type == DT_REG);
    }
    ::closedir(dir);
    return record;
}

}  // namespace

// QtTest runs the private slots in their declared order; for each slot ending in _data, the slot
// of the same name without the suffix runs once per row.
class TestFileHelpers : public QObject {
    Q_OBJECT

private slots:
    void pathText_data();
    void pathText();
    void existence_data();
    void existence();
    void matchesPattern_data();
    void matchesPattern();
    void listFiles();
    void listFilesOrder();
    void listFilesFailures();
    void listFilesMixedNames_data();
    void listFilesMixedNames();
    void folderEntriesLinks();
    void attributes_data();
    void attributes();
    void listContains();
    void deleteFile();
    void copyDoesNothing_data();
    void copyDoesNothing();
    void copyReplaces();
    void copyNew();
    void copyAtTheLengthLimit();
    void longCopyLetsTheWindowRun();
    void copyThatRaises_data();
    void copyThatRaises();
    void writeBinary();
    void writeText();
    void shortPathAndDesktop();
};

// One table serves four functions, and the function column selects which one is called.
void TestFileHelpers::pathText_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Rows are named "function(input)", for example "strip(x.)".
    const auto row = [](const char* function, const char* input, const char* expected) {
        QTest::addRow("%s(%s)", function, input) << function << input << expected;
    };
    row("folder", "/a/b/c.jpg", "/a/b/");
    row("folder", "c.jpg", "");
    row("folder", "/a/b/", "/a/b/");
    // An empty path gives an empty folder, just as a bare name does.
    row("folder", "", "");
    row("name", "/a/b/c.jpg", "c.jpg");
    row("name", "/a/b/", "");
    row("name", "c.jpg", "c.jpg");
    row("strip", "", "");
    // Only the last dot is cut, even when it sits in a folder name ("/data/v1.2/readme" becomes
    // "/data/v1"). A dot at the very start is not taken as an extension, while a trailing dot is
    // removed.
    row("strip", "archive.tar.gz", "archive.tar");
    row("strip", ".profile", ".profile");
    row("strip", "photo", "photo");
    row("strip", "/data/v1.2/readme", "/data/v1");
    row("strip", "x.", "x");
    row("collapse", "", "");
    row("collapse", "a//b", "a/b");
    // Inside a name, a run of slashes loses one slash per pair: three become two and four become
    // two. A leading run shrinks to a single slash ("///" becomes "/").
    row("collapse", "a///b", "a//b");
    row("collapse", "a////b", "a//b");
    row("collapse", "/a/b", "/a/b");
    row("collapse", "////srv/x//y", "/srv/x/y");
    row("collapse", "/a///b", "/a//b");
    row("collapse", "///", "/");
    row("collapse", "x//", "x/");
}

void TestFileHelpers::pathText() {
    QFETCH(QString, function);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Any function value other than the first three falls through to CollapseBackslashes.
    const QString result = function == "folder" ? GetFolderPart(input)
                           : function == "name" ? GetFileNamePart(input)
                           : function == "strip" ? StripExtension(input)
                                                 : CollapseBackslashes(input);
    QCOMPARE(result, expected);
}

void TestFileHelpers::existence_data() {
    // The placeholder is needed because f("") would give the fixture folder itself, not an empty
    // path.
    QTest::addColumn<QString>("name");  // inside the fixture; "<empty>" for the empty path
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("file") << "a.jpg" << true << true << false;
    QTest::newRow("hidden file") << ".hidden.jpg" << true << true << false;
    QTest::newRow("folder") << "sub.jpg" << true << false << true;
    QTest::newRow("link to file") << "link.jpg" << true << true << false;
    QTest::newRow("link to folder") << "dirlink.jpg" << true << false << true;
    // Links are followed, so a dangling link counts as neither existing nor a file.
    QTest::newRow("dangling link") << "dangling.jpg" << false << false << false;
    QTest::newRow("missing") << "missing.jpg" << false << false << false;
    // A wildcard name is not expanded: with no entry literally named "*.jpg", nothing exists, even
    // though matching files do.
    QTest::newRow("pattern") << "*.jpg" << false << false << false;
    QTest::newRow("pattern ?") << "?.jpg" << false << false << false;
    QTest::newRow("literal * name") << "lit*.jpg" << true << true << false;
    QTest::newRow("empty") << "<empty>" << false << false << false;
}

void TestFileHelpers::existence() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, isFile);
    QFETCH(bool, isFolder);
    Fixture f;
    // A literal '*' is legal in Linux names, so "lit*.jpg" must be found as an ordinary file.
    Put(f("lit*.jpg"), "legal on Linux");
    const QString path = name == "<empty>" ? QString() : f(name);
    QCOMPARE(FileExists(path), exists);
    QCOMPARE(IsExistingFile(path), isFile);
    QCOMPARE(IsFolder(path), isFolder);
}

void TestFileHelpers::matchesPattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    // Matching ignores case, "*.*" also matches names with no dot, and a final ".*" may match an
    // empty extension.
    QTest::newRow("case") << "Photo.JPG" << "*.jpg" << true;
    QTest::newRow("star-dot-star, no dot") << "README" << "*.*" << true;
    QTest::newRow("star-dot-star, dotfile") << ".hidden" << "*.*" << true;
    QTest::newRow("star") << "anything at all" << "*" << true;
    QTest::newRow("final .* matches no extension") << "photo" << "photo.*" << true;
    QTest::newRow("final .* needs the stem") << "photos" << "photo.*" << false;
    QTest::newRow("longer extension") << "a.jpeg" << "*.jpg" << false;
    QTest::newRow("last extension only") << "a.jpg.gz" << "*.jpg" << false;
    QTest::newRow("question one char") << "a.jpg" << "?.jpg" << true;
    QTest::newRow("question not two") << "ab.jpg" << "?.jpg" << false;
    // '?' must consume exactly one character, so it cannot match nothing before ".jpg".
    QTest::newRow("question not zero") << ".jpg" << "?.jpg" << false;
    QTest::newRow("prefix") << "temp12.png" << "temp*.png" << true;
    QTest::newRow("backtracking") << "abcbcd" << "a*bcd" << true;
    QTest::newRow("empty pattern") << "a" << "" << false;
    QTest::newRow("non-ASCII case") << QString::fromUtf8("Ärger.PNG") << QString::fromUtf8("ä*.png") << true;
    // The emoji is two UTF-16 units in a QString, yet '?' must take it as one character.
    QTest::newRow("question takes a whole character")
        << QString::fromUtf8("x\U0001F600y") << "x?y" << true;
    // Exponential matchers never finish these; a linear one answers at once.
    QTest::newRow("many stars, no match") << QString(5000, u'a') << QString("*a").repeated(40) + "b" << false;
    // The pattern is forty "*a" pieces and a final "*b", run against 5000 'a's followed by 'b'.
    QTest::newRow("many stars, match") << QString(5000, u'a') + "b" << QString("*a").repeated(40) + "*b" << true;
}

void TestFileHelpers::matchesPattern() {
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPattern(name, pattern), matches);
}

void TestFileHelpers::listFiles() {
    Fixture f;
    Put(f("notes.txt"), "n");
    // Only regular files and links to them; folders, links to folders and dangling links are not files.
    const QStringList expected{".hidden.jpg", "a.jpg", "link.jpg"};
    // A folder given with or without its final '/' lists the same names.
    QCOMPARE(ListFilesByPattern(f.dir.path(), "*.jpg"), expected);
    QCOMPARE(ListFilesByPattern(f.root, "*.jpg"), expected);
    QCOMPARE(ListFilesByPattern(f.root, "*.png"), QStringList());
    // A pattern holding a folder part does not descend into that folder.
    QCOMPARE(ListFilesByPattern(f.root, "sub.jpg/*"), QStringList());

    QTemporaryDir many;
    QStringList names;
    // Counting down while prepending leaves names in ascending order, from "img001.jpg" to
    // "img150.jpg". The files are created newest-first, so the order cannot come from creation
    // order. Zero-padding makes 7 into "img007.jpg".
    for (int i = 150; i >= 1; --i) {
        names.prepend(QString("img%1.jpg").arg(i, 3, 10, QChar('0')));
        Put(many.filePath(names.first()), "");
    }
    Put(many.filePath("img.txt"), "");
    QCOMPARE(ListFilesByPattern(many.path(), "img*.jpg"), names);
}

void TestFileHelpers::listFilesOrder() {
    QTemporaryDir dir;
    for (const char* name : {"b.jpg", "a.jpg", "C.jpg", "A.jpg", "_x.jpg", "10.jpg", "9.jpg"})
        Put(dir.filePath(name), "");
    // Names compare by upper-cased characters, not by number: "10.jpg" comes before "9.jpg",
    // "b.jpg" before "C.jpg", and "_x.jpg" comes last because '_' sorts after the upper-case
    // letters. "A.jpg" and "a.jpg" upper-case to the same text.
    const QStringList expected{"10.jpg", "9.jpg", "A.jpg", "a.jpg", "b.jpg", "C.jpg", "_x.jpg"};
    QCOMPARE(ListFilesByPattern(dir.path(), "*.*"), expected);
}

void TestFileHelpers::listFilesFailures() {
    Fixture f;
    QCOMPARE(RaisedBy([&] { ListFilesByPattern(f("missing"), "*.*"); }), int(errors::PathNotFound));
    // A file given as the folder raises the same error as a missing folder.
    QCOMPARE(RaisedBy([&] { ListFilesByPattern(f("a.jpg"), "*.*"); }), int(errors::PathNotFound));
    if (::geteuid() == 0)
        QSKIP("root reads every folder; the permission case cannot be set up");
    // Mode 0 removes read and search permission from the folder.
    QVERIFY(::chmod(QFile::encodeName(f("sub.jpg")).constData(), 0) == 0);
    const int raised = RaisedBy([&] { ListFilesByPattern(f("sub.jpg"), "*.*"); });
    ::chmod(QFile::encodeName(f("sub.jpg")).constData(), 0755);
    QCOMPARE(raised, int(errors::PermissionDenied));
}

// ASCII and other names side by side, listed fresh and from entries read before: the same
// matching (letters in any case, "?" one whole character) and the same order (upper case
// compared, which may be longer than the name: "ß" is "SS").
void TestFileHelpers::listFilesMixedNames_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("undecodableMatches");  // the pattern matches "caf\xe9.jpg"
    const QString kelvin = QString::fromUtf8("\u212A.jpg");  // the Kelvin sign folds to "k"
    // "sr.jpg" < "ß.jpg" < "su.jpg" because "ß" upper-cases to "SS", which falls between "SR" and
    // "SU". "Ärger" and the Kelvin sign come after "_x" because their upper-case forms lie above
    // ASCII.
    QTest::newRow("all") << "*.jpg"
                         << QStringList{".hidden.jpg", "a.jpg", "b.JPG", "k.jpg", "link.jpg", "sr.jpg",
                                        QString::fromUtf8("ß.jpg"), "su.jpg", "_x.jpg", QString::fromUtf8("Ärger.jpg"),
                                        kelvin}
                         << true;
    // "ß" and the Kelvin sign are one character each, so '?' matches them, even though "ß" becomes
    // two letters when upper-cased.
    QTest::newRow("question takes a whole character")
        << "?.jpg" << QStringList{"a.jpg", "b.JPG", "k.jpg", QString::fromUtf8("ß.jpg"), kelvin} << false;
    QTest::newRow("folded letters") << "K.JPG" << QStringList{"k.jpg", kelvin} << false;
    QTest::newRow("other letters in any case") << QString::fromUtf8("ä*") << QStringList{QString::fromUtf8("Ärger.jpg")}
                                               << false;
    // "b" has no extension, and a final ".*" still matches it.
    QTest::newRow("final .*") << "b.*" << QStringList{"b", "b.JPG"} << false;
    QTest::newRow("nothing") << "*.png" << QStringList{} << false;
    // '?' matches the undecodable byte, so that name is returned as bytes only, while the text
    // list stays empty.
    QTest::newRow("undecodable byte as any character") << "caf?.jpg" << QStringList{} << true;
}

// Each row runs twice, once listing the folder directly and once from entries read beforehand, and
// both runs must give the same text list and byte list.
void TestFileHelpers::listFilesMixedNames() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    Fixture f;
    for (const char* name : {"b.JPG", "b", "k.jpg", "sr.jpg", "su.jpg", "_x.jpg", "ß.jpg", "Ärger.jpg", "\u212A.jpg"})
        Put(f(QString::fromUtf8(name)), "");
    // A name that is not valid UTF-8 is never listed, but given back as bytes when asked for
    // (and is removed by hand: QTemporaryDir cannot name it).
    const QByteArray undecodable = QFile::encodeName(f.root) + "caf\xe9.jpg";
    // The guard unlinks the file even when a check returns early.
    const auto removeUndecodable = qScopeGuard([&] { ::unlink(undecodable.constData()); });
    // A raw open is used because a QString path cannot carry a byte that is not valid UTF-8.
    const int raw = ::open(undecodable.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(raw >= 0);
    ::close(raw);
    QFETCH(bool, undecodableMatches);
    const QList<QByteArray> notTextExpected =
        undecodableMatches ? QList<QByteArray>{QByteArray("caf\xe9.jpg")} : QList<QByteArray>{};
    QList<QByteArray> notText;
    QCOMPARE(ListFilesByPattern(f.root, pattern, &notText), expected);
    QCOMPARE(notText, notTextExpected);
    const FolderEntries read = ReadEntries(f.root);
    // Cleared so that the second comparison sees only what the second listing reported.
    notText.clear();
    QCOMPARE(ListFilesByPattern(f.root, read, pattern, &notText), expected);
    QCOMPARE(notText, notTextExpected);
}

// A link among entries read earlier is looked at when listed, so a link whose target went away
// is no file.
void TestFileHelpers::folderEntriesLinks() {
    Fixture f;
    Put(f("sub.jpg/target"), "");
    Link(f("sub.jpg/target"), f("t.jpg"));
    // The entries are read once and reused after the target is removed below; t.jpg dropping out
    // then shows that links are resolved when the list is made.
    const FolderEntries read = ReadEntries(f.root);
    QCOMPARE(ListFilesByPattern(f.root, read, "*.jpg"), (QStringList{".hidden.jpg", "a.jpg", "link.jpg", "t.jpg"}));
    QVERIFY(QFile::remove(f("sub.jpg/target")));
    QCOMPARE(ListFilesByPattern(f.root, read, "*.jpg"), (QStringList{".hidden.jpg", "a.jpg", "link.jpg"}));
}

void TestFileHelpers::attributes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");  // -1: raises 53
    QTest::newRow("file") << "a.jpg" << 32;
    // The rows show that a leading dot adds 2 (34 against 32 for a file, 18 against 16 for a
    // folder).
    QTest::newRow("dotfile") << ".hidden.jpg" << 34;
    QTest::newRow("folder") << "sub.jpg" << 16;
    QTest::newRow("folder with final /") << "sub.jpg/" << 16;
    QTest::newRow("hidden folder") << ".cache" << 18;
    // A link's value is 1024 plus the value of what it points to; a dangling link gives 1024
    // alone.
    QTest::newRow("link to file") << "link.jpg" << 1024 + 32;
    QTest::newRow("link to folder") << "dirlink.jpg" << 1024 + 16;
    QTest::newRow("dangling link") << "dangling.jpg" << 1024;
    QTest::newRow("folder through dot") << "sub.jpg/." << 16;
    QTest::newRow("missing") << "missing" << -1;
    // A final '/' is accepted after a folder but raises after a file.
    QTest::newRow("file with final /") << "a.jpg/" << -1;
}

void TestFileHelpers::attributes() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    Fixture f;
    // The fixture has no hidden folder, so ".cache" is made here.
    QDir(f.root).mkdir(".cache");
    if (expected < 0) {
        QCOMPARE(RaisedBy([&] { GetAttributes(f(name)); }), int(errors::FileNotFound));
        return;
    }
    QCOMPARE(GetAttributes(f(name)), expected);
}

void TestFileHelpers::listContains() {
    QTreeWidget list;
    // An empty list contains nothing, not even the empty text.
    QVERIFY(!ListContains(&list, ""));
    for (const char* text : {"/p/a.jpg", "/p/B.jpg"})
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    QVERIFY(ListContains(&list, "/p/a.jpg"));
    QVERIFY(ListContains(&list, "/p/B.jpg"));
    // Matching is exact and case-sensitive, and trailing spaces are not trimmed.
    QVERIFY(!ListContains(&list, "/p/A.jpg"));
    QVERIFY(!ListContains(&list, "/p/a.jpg "));
    QVERIFY(!ListContains(&list, ""));
}

void TestFileHelpers::deleteFile() {
    Fixture f;
    Put(f("x.tmp"), "");
    Put(f(".y.tmp"), "");
    Put(f("keep.txt"), "");
    QDir(f.root).mkdir("folder.tmp");
    Put(f("readonly.jpg"), "r");
    // A read-only file is still expected to go, because removing an entry depends on the folder's
    // permissions, not the file's.
    QVERIFY(::chmod(QFile::encodeName(f("readonly.jpg")).constData(), 0444) == 0);

    // Neither a missing path nor an empty path may throw; an exception here would end the test.
    DeleteFileSafe(f("missing.jpg"));
    DeleteFileSafe(QString());
    DeleteFileSafe(f("sub.jpg"));  // a folder stays
    DeleteFileSafe(f("dirlink.jpg"));  // the link goes, its folder stays
    DeleteFileSafe(f("link.jpg"));
    DeleteFileSafe(f("readonly.jpg"));
    // The pattern removes x.tmp and .y.tmp regardless of case, but not the folder folder.tmp.
    DeleteFileSafe(f("*.TMP"));
    DeleteFileSafe(f("nothing/*.tmp"));
    // link.jpg and dirlink.jpg are gone while a.jpg and sub.jpg stay; the dangling link was never
    // touched and remains.
    QCOMPARE(Entries(f.dir.path()),
             (QStringList{".hidden.jpg", "a.jpg", "dangling.jpg", "folder.tmp", "keep.txt", "sub.jpg"}));
}

void TestFileHelpers::copyDoesNothing_data() {
    QTest::addColumn<QString>("source");  // "%" stands for the fixture folder with its final "/"
    QTest::addColumn<QString>("destination");
    // Every row must leave the folder's entries, a.jpg's content and link.jpg's link unchanged.
    QTest::newRow("blank source") << "   " << "%b.jpg";
    QTest::newRow("blank destination") << "%a.jpg" << " ";
    QTest::newRow("missing source") << "%missing.jpg" << "%b.jpg";
    QTest::newRow("folder as source") << "%sub.jpg" << "%b.jpg";
    QTest::newRow("missing destination folder") << "%a.jpg" << "%nowhere/b.jpg";
    QTest::newRow("bare destination name") << "%a.jpg" << "b.jpg";
    QTest::newRow("pattern source") << "%*.jpg" << "%b.jpg";
    QTest::newRow("folder as destination") << "%a.jpg" << "%sub.jpg";
    QTest::newRow("onto itself") << "%a.jpg" << "%a.jpg";
    QTest::newRow("onto itself, other spelling") << "%a.jpg" << "%sub.jpg/../a.jpg";
    // The root already ends in '/', so this spells root + "/a.jpg" with a doubled separator.
    QTest::newRow("onto itself, doubled separator") << "%a.jpg" << "%/a.jpg";
    QTest::newRow("onto itself through a link") << "%link.jpg" << "%a.jpg";
    QTest::newRow("onto its own link") << "%a.jpg" << "%link.jpg";
    // A folder destination takes the source's name, which here is the source itself.
    QTest::newRow("onto itself, folder destination") << "%a.jpg" << "%";
}

void TestFileHelpers::copyDoesNothing() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    Fixture f;
    // 3 << 20 is 3 MiB.
    const QByteArray content(3 << 20, 'q');  // large enough that a self-truncation would show
    Put(f("a.jpg"), content);
    const QStringList before = Entries(f.dir.path());
    // The fetched copies are edited in place, replacing "%" with the fixture root.
    CopyFileSafe(source.replace("%", f.root), destination.replace("%", f.root));
    QCOMPARE(Entries(f.dir.path()), before);
    QVERIFY(Get(f("a.jpg")) == content);
    // The link must still be a link, not replaced by a regular file.
    QVERIFY(QFileInfo(f("link.jpg")).isSymLink());
}

void TestFileHelpers::copyReplaces() {
    Fixture f;
    // 12 << 20 is 12 MiB.
    QByteArray big(12 << 20, '\0');
    // The byte values vary from position to position, so a dropped or repeated block would change
    // the content; for example, i = 40 gives 280 % 251 = 29.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    Put(f("big.bin"), big);
    Put(f("old.bin"), "old content");
    QVERIFY(::chmod(QFile::encodeName(f("old.bin")).constData(), 0640) == 0);
    CopyFileSafe(f("big.bin"), f("old.bin"));
    QVERIFY(Get(f("old.bin")) == big);
    // The replaced file keeps its own mode of 0640 and does not take the source's mode.
    QCOMPARE(ModeOf(f("old.bin")), mode_t(0640));
    QVERIFY(Get(f("big.bin")) == big);
    // Leaves no temporary file behind; the source's date goes with the copy.
    QCOMPARE(Entries(f.dir.path()).filter(".pictavor"), QStringList());
    // The copy's modification time must equal the source's.
    QCOMPARE(QFileInfo(f("old.bin")).lastModified(), QFileInfo(f("big.bin")).lastModified());
}

void TestFileHelpers::copyNew() {
    Fixture f;
    // The source is made read-only (0400) to show that a new copy does not inherit that mode.
    QVERIFY(::chmod(QFile::encodeName(f("a.jpg")).constData(), 0400) == 0);
    // A doubled separator inside the destination is accepted.
    CopyFileSafe(f("a.jpg"), f("sub.jpg//copy.jpg"));
    QCOMPARE(Get(f("sub.jpg/copy.jpg")), QByteArray("a"));
    // A new copy gets the default mode for new files, 0666 minus the umask.
    QCOMPARE(ModeOf(f("sub.jpg/copy.jpg")), mode_t(0666 & ~CurrentUmask()));
    // A destination ending in '/' takes the source's file name.
    CopyFileSafe(f("a.jpg"), f("sub.jpg/"));
    QCOMPARE(Get(f("sub.jpg/a.jpg")), QByteArray("a"));
    QCOMPARE(Entries(f("sub.jpg")), (QStringList{"a.jpg", "copy.jpg"}));
}

// A copy whose path just fits is made, although its temporary name is longer than its own.
void TestFileHelpers::copyAtTheLengthLimit() {
    Fixture f;
    const QByteArray root = QFile::encodeName(f.dir.path());
    // The folder chain is sized so that the target below is exactly 4095 bytes long; the final
    // check shows that no temporary file is left in it.
    const QByteArray folder = root + '/' + rawentries::FoldersTo(root, 4090);  // ends in "/"
    QVERIFY(rawentries::Make(root, folder.mid(root.size() + 1)));
    const QString target = QFile::decodeName(folder + "a.jpg");
    // 4095 bytes plus the terminating null fill Linux's 4096-byte PATH_MAX.
    QCOMPARE(QFile::encodeName(target).size(), qsizetype(4095));
    CopyFileSafe(f("a.jpg"), target);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(qint64(st.st_size), qint64(1));
    QCOMPARE(Entries(QFile::decodeName(folder)), QStringList{"a.jpg"});
}

void TestFileHelpers::writeBinary() {
    Fixture f;
    // NUL, CR LF and 0x1a must all pass through unchanged.
    const QByteArray bytes("\x00\x01\xff\r\n\x1a", 6);
    WriteBinaryFile(bytes, f("new.bin"));
    QCOMPARE(Get(f("new.bin")), bytes);
    QCOMPARE(ModeOf(f("new.bin")), mode_t(0666 & ~CurrentUmask()));

    WriteBinaryFile("other", f("new.bin"));  // an existing file is never replaced
    QCOMPARE(Get(f("new.bin")), bytes);
    WriteBinaryFile("other", f("sub.jpg"));  // nor is a folder touched
    QVERIFY(IsFolder(f("sub.jpg")));

    // The third argument asks for an executable file, which gets 0777 minus the umask.
    WriteBinaryFile("#!/bin/sh\n", f("tool"), true);
    QCOMPARE(ModeOf(f("tool")), mode_t(0777 & ~CurrentUmask()));
    // Empty data still creates the file.
    WriteBinaryFile(QByteArray(), f("empty.bin"));
    QVERIFY(IsExistingFile(f("empty.bin")));
    QCOMPARE(Entries(f.dir.path()).filter(".pictavor"), QStringList());

    QCOMPARE(RaisedBy([&] { WriteBinaryFile("x", f("nowhere/x.bin")); }), int(errors::PathNotFound));
    QCOMPARE(RaisedBy([&] { WriteBinaryFile("x", f("a.jpg/x.bin")); }), int(errors::PathNotFound));
    QCOMPARE(RaisedBy([&] { WriteBinaryFile("x", f("nowhere/")); }), int(errors::PathNotFound));
    // An empty destination raises a different error than a missing folder does.
    QCOMPARE(RaisedBy([&] { WriteBinaryFile("x", QString()); }), int(errors::PathFileAccessError));
    // A dangling link holds the name: it is not followed, and the failure is reported.
    QCOMPARE(RaisedBy([&] { WriteBinaryFile("x", f("dangling.jpg")); }), int(errors::PathFileAccessError));
    // The link's target "gone" must not have been created through the link.
    QVERIFY(!QFile::exists(f("gone")));
    if (::geteuid() == 0)
        QSKIP("root writes into every folder; the permission case cannot be set up");
    // 0555 leaves the folder readable and searchable but not writable.
    QVERIFY(::chmod(QFile::encodeName(f("sub.jpg")).constData(), 0555) == 0);
    const int raised = RaisedBy([&] { WriteBinaryFile("x", f("sub.jpg/x.bin")); });
    ::chmod(QFile::encodeName(f("sub.jpg")).constData(), 0755);
    QCOMPARE(raised, int(errors::PathFileAccessError));
}

void TestFileHelpers::writeText() {
    Fixture f;
    // The longer earlier content must be fully replaced, not partly overwritten.
    Put(f("run.bat"), "a much longer earlier content");
    WriteTextFile(QString::fromUtf8("DEL \"/tmp/Ä b.png\""), f("run.bat"));
    // The text is stored as UTF-8 with "\r\n" appended.
    QCOMPARE(Get(f("run.bat")), QString::fromUtf8("DEL \"/tmp/Ä b.png\"\r\n").toUtf8());
    WriteTextFile(QString(), f("blank.txt"));
    // Empty text still writes the line ending.
    QCOMPARE(Get(f("blank.txt")), QByteArray("\r\n"));
    QCOMPARE(RaisedBy([&] { WriteTextFile("x", f("nowhere/x.txt")); }), int(errors::PathNotFound));
    // A folder as the destination raises rather than being left alone silently.
    QCOMPARE(RaisedBy([&] { WriteTextFile("x", f("sub.jpg")); }), int(errors::PathFileAccessError));
}

void TestFileHelpers::shortPathAndDesktop() {
    Fixture f;
    // An existing path comes back unchanged; a missing or empty path gives an empty string.
    QCOMPARE(GetShortPath(f("a.jpg")), f("a.jpg"));
    QCOMPARE(GetShortPath(f("missing.jpg")), QString());
    QCOMPARE(GetShortPath(QString()), QString());
    const QString desktop = GetDesktopFolder();
    // The desktop folder ends in exactly one '/' and is more than just "/".
    QVERIFY(desktop.size() > 1 && desktop.endsWith(u'/') && !desktop.endsWith("//"));
}

void TestFileHelpers::longCopyLetsTheWindowRun() {
    Fixture f;
    QFile big(f("big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 200 << 20 is 200 MiB. Resizing makes a sparse file, so the test stays quick.
    QVERIFY(big.resize(qint64(200) << 20));  // sparse: quick to make and to read
    big.close();
    int ticks = 0;
    // A 0 ms timer fires on each event-loop pass, so ticks counts how often events were processed
    // during the copy.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    CopyFileSafe(f("big.bin"), f("copy.bin"));
    QCOMPARE(QFileInfo(f("copy.bin")).size(), qint64(200) << 20);
    // At least two ticks show that events ran repeatedly during the copy, not just once.
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));

    // The same copy made whole lets nothing run until it has landed.
    ticks = 0;
    // CopyFileOrRaise must also let events run.
    CopyFileOrRaise(f("big.bin"), f("raising.bin"));
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    ticks = 0;
    CopyFileWhole(f("big.bin"), f("whole.bin"));
    QCOMPARE(QFileInfo(f("whole.bin")).size(), qint64(200) << 20);
    // Zero ticks: CopyFileWhole processes no events until it returns.
    QCOMPARE(ticks, 0);
}

// The copies that raise: a replaced file keeps its mode and nothing is left beside it; a failure
// is raised with the system's reason and leaves the destination as it was.
void TestFileHelpers::copyThatRaises_data() {
    QTest::addColumn<QString>("source");  // "%" stands for the fixture folder with its final "/"
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");
    // Number 0 means the copy must succeed.
    QTest::newRow("replaces") << "%a.jpg" << "%old.jpg" << 0 << "";
    QTest::newRow("new file") << "%a.jpg" << "%sub.jpg/new.jpg" << 0 << "";
    QTest::newRow("missing source") << "%missing.jpg" << "%old.jpg" << int(errors::PathNotFound)
                                    << "No such file or directory";
    QTest::newRow("missing folder") << "%a.jpg" << "%nowhere/b.jpg" << int(errors::PathNotFound)
                                    << "No such file or directory";
    QTest::newRow("folder as destination") << "%a.jpg" << "%sub.jpg" << int(errors::PathFileAccessError)
                                           << "Is a directory";
    // Unlike CopyFileSafe, which silently does nothing, copying onto the source's own link raises
    // with this reason.
    QTest::newRow("onto itself") << "%a.jpg" << "%link.jpg" << int(errors::PathFileAccessError)
                                 << "it is not a file that can be replaced";
}

void TestFileHelpers::copyThatRaises() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(int, number);
    QFETCH(QString, reason);
    // Both functions face the same rows. The Fixture lives inside the loop, so each function gets
    // its own fresh folder.
    for (const auto& copy : {CopyFileWhole, CopyFileOrRaise}) {
        Fixture f;
        Put(f("old.jpg"), "old");
        // The unusual mode 0604 is easy to tell apart from any default mode.
        QVERIFY(::chmod(QFile::encodeName(f("old.jpg")).constData(), 0604) == 0);
        const QString from = QString(source).replace("%", f.root);
        const QString to = QString(destination).replace("%", f.root);
        try {
            copy(from, to);
            // A row expecting an error fails here if the copy returned normally.
            QCOMPARE(0, number);
            QCOMPARE(Get(to), QByteArray("a"));
            if (to == f("old.jpg"))
                QCOMPARE(ModeOf(to), mode_t(0604));
        } catch (const errors::ErrorRecord& e) {
            QCOMPARE(e.number, number);
            QCOMPARE(e.description, reason);
            // After a failure, both the destination and the source still hold their earlier
            // content.
            QCOMPARE(Get(f("old.jpg")), QByteArray("old"));
            QCOMPARE(Get(f("a.jpg")), QByteArray("a"));
        }
        // No temporary file may be left in either folder, whether the copy succeeded or failed.
        QCOMPARE(Entries(f.dir.path()).filter(".pictavor"), QStringList());
        QCOMPARE(Entries(f("sub.jpg")).filter(".pictavor"), QStringList());
    }
}

// Creates the application object, which QTreeWidget and QTimer need, then runs every slot.
QTEST_MAIN(TestFileHelpers)
#include "test_file_helpers.moc"
