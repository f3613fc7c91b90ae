/*
 * Tests the path helpers that tell whether raw name bytes are valid UTF-8 text, show bytes that
 * are not text as visible escapes, shorten long texts for message boxes, check path and name
 * lengths against the file system's own limits, and recover an entry's real bytes from a decoded
 * name. Tests that touch the disk work inside a RawDir, whose destructor empties the folder
 * through a descriptor before QTemporaryDir removes the folder itself.
 */
#include "platform/path_limits.h"
#include "support/raw_entries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary folder whose contents go by their bytes (QTemporaryDir cannot remove names that
// are not text, nor paths beyond the limit).
struct RawDir {
    // Must stay declared before root, because root is initialised from dir.path().
    QTemporaryDir dir;
    QByteArray root = QFile::encodeName(dir.path());
    // Runs before dir is destroyed, so QTemporaryDir only has an empty folder left to remove.
    ~RawDir() {
        const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        rawentries::RemoveContents(fd);
        ::close(fd);
    }
};

}  // namespace

class TestPathLimits : public QObject {
    Q_OBJECT

private slots:
    void isText_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("text");
        QTest::newRow("plain") << QByteArray("Holiday 2021") << true;
        QTest::newRow("accents") << QString::fromUtf8("été à Noël").toUtf8() << true;
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("pics \U0001F4F7").toUtf8() << true;
        QTest::newRow("question mark, star, quotes") << QByteArray("what?*\"'") << true;
        QTest::newRow("line break, tab, control characters") << QByteArray("a\nb\tc\x01\x7f") << true;
        QTest::newRow("C1 control (U+0085)") << QString(QChar(0x85)).toUtf8() << true;
        QTest::newRow("the replacement character itself") << QByteArray("\xef\xbf\xbd") << true;
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << false;
        // Overlong forms, encoded surrogates, code points above U+10FFFF and cut sequences are all
        // rejected, even though their lead bytes look like UTF-8.
        QTest::newRow("overlong NUL") << QByteArray("a\xc0\x80") << false;
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << false;
    }
    // Text is exactly what comes back unchanged through the program's texts.
    void isText() {
        QFETCH(QByteArray, raw);
        QFETCH(bool, text);
        QCOMPARE(pathlimits::IsText(raw), text);
        // Ties IsText to the round trip: decoding and then re-encoding through QFile gives back
        // the same bytes exactly when IsText is true. A name judged to be text can therefore be
        // held as a QString without loss.
        QCOMPARE(QFile::encodeName(QFile::decodeName(raw)) == raw, text);
    }

    void printable_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QString::fromUtf8("/home/été/\U0001F4F7?.tif").toUtf8()
                              << QString::fromUtf8("/home/été/\U0001F4F7?.tif");
        // Each byte that is not part of valid text is shown as \x with two upper-case hex digits.
        // Line breaks and tabs are escaped too, even though IsText counts them as text.
        QTest::newRow("Latin-1 byte") << QByteArray("/old/caf\xe9.tif") << QStringLiteral("/old/caf\\xE9.tif");
        QTest::newRow("line break and tab") << QByteArray("a\nb\tc") << QStringLiteral("a\\x0Ab\\x09c");
        // Valid sequences stay as characters next to escaped bytes. The two-byte é is kept, and
        // only the stray byte after it is escaped.
        QTest::newRow("text then a stray byte") << QByteArray("\xc3\xa9\xe9") << QString::fromUtf8("é\\xE9");
        QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        QTest::newRow("overlong") << QByteArray("\xc0\x80") << QStringLiteral("\\xC0\\x80");
    }
    void printable() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        QCOMPARE(pathlimits::Printable(raw), shown);
    }

    // Long texts keep their beginning and their end, so that a message box stays narrow.
    void shortened() {
        // A text of exactly 80 characters comes back unchanged.
        QCOMPARE(pathlimits::Shortened(QString(80, u'a')), QString(80, u'a'));
        const QString path = QStringLiteral("/home/") + QString(100, u'd') + QStringLiteral("/photo.tif");
        const QString shown = pathlimits::Shortened(path);
        // The 116-character path (6 + 100 + 10) is cut to 80 characters in all. Both ends are
        // kept, with a single U+2026 ellipsis between them.
        QCOMPARE(shown.size(), 80);
        QVERIFY(shown.startsWith(QStringLiteral("/home/dd")));
        QVERIFY(shown.endsWith(QStringLiteral("dd/photo.tif")));
        QCOMPARE(shown.count(QChar(0x2026)), 1);
    }

    // The limits are the ones the file system applies: 4095 bytes open, 4096 do not; a name of
    // 255 bytes can be made, one of 256 cannot.
    void limitsAreTheFileSystems() {
        RawDir dir;
        // The sizes are chosen so that the root, a slash, this chain of folders and 95 'f' bytes
        // add up to kPathMax - 1. The comparison below checks that total.
        const QByteArray folder = rawentries::FoldersTo(dir.root, 4000);
        QVERIFY(rawentries::Make(dir.root, folder));
        const QByteArray atLimit = dir.root + '/' + folder + QByteArray(95, 'f');
        const QByteArray beyond = atLimit + 'f';
        QCOMPARE(atLimit.size(), pathlimits::kPathMax - 1);
        const int file = ::open(atLimit.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(file >= 0);
        ::close(file);
        // PathFits accepts both the raw bytes and the decoded QString form of the same path.
        QVERIFY(pathlimits::PathFits(QByteArrayView(atLimit)));
        QVERIFY(pathlimits::PathFits(QFile::decodeName(atLimit)));
        struct stat st;
        // One byte more, and the kernel itself refuses the path with ENAMETOOLONG. PathFits must
        // reject it in both forms too.
        QCOMPARE(::stat(beyond.constData(), &st), -1);
        QCOMPARE(errno, ENAMETOOLONG);
        QVERIFY(!pathlimits::PathFits(QByteArrayView(beyond)));
        QVERIFY(!pathlimits::PathFits(QFile::decodeName(beyond)));

        // U+00E9 takes two bytes in UTF-8, so 127 of them plus 'x' make 255 bytes from 128
        // characters. The limit counts bytes, not characters.
        const QString longest = QString(127, QChar(0xE9)) + u'x';  // 255 bytes
        QVERIFY(pathlimits::NameFits(longest));
        QCOMPARE(::mkdir((dir.root + '/' + QFile::encodeName(longest)).constData(), 0755), 0);
        const QString tooLong = longest + u'x';
        QVERIFY(!pathlimits::NameFits(tooLong));
        // At 256 bytes mkdir fails with ENAMETOOLONG, which agrees with NameFits.
        QCOMPARE(::mkdir((dir.root + '/' + QFile::encodeName(tooLong)).constData(), 0755), -1);
        QCOMPARE(errno, ENAMETOOLONG);
    }

    // A name that is not text reaches the program with U+FFFD in place of its bytes; the entry
    // is found again by them, in the folder part too.
    void entryBytes() {
        RawDir dir;
        QVERIFY(rawentries::Make(dir.root, "na\xefve/caf\xe9.tif"));
        // A name that really contains U+FFFD must map back to its own three bytes and not be taken
        // for a replaced byte.
        QVERIFY(rawentries::Make(dir.root, "plain/\xef\xbf\xbd.tif"));  // a real U+FFFD in a name
        const QString root = QFile::decodeName(dir.root);
        // After decodeName each byte that is not text shows up as U+FFFD. EntryBytes matches such
        // names against the entries on disk to get the real bytes back, for the folder part as
        // well as the file name.
        const QString mangled = root + QString::fromUtf8("/na\uFFFDve/caf\uFFFD.tif");
        QCOMPARE(pathlimits::EntryBytes(mangled), dir.root + "/na\xefve/caf\xe9.tif");
        QCOMPARE(pathlimits::EntryBytes(root + QString::fromUtf8("/na\uFFFDve")), dir.root + "/na\xefve");
        QCOMPARE(pathlimits::EntryBytes(root + QString::fromUtf8("/plain/\uFFFD.tif")),
                 dir.root + "/plain/\xef\xbf\xbd.tif");
        const QString missing = root + QString::fromUtf8("/na\uFFFDve/other\uFFFD.tif");
        // When no entry on disk matches, EntryBytes falls back to the plain encodeName of the
        // text.
        QCOMPARE(pathlimits::EntryBytes(missing), QFile::encodeName(missing));
        // A path without U+FFFD comes back as its plain encoding.
        QCOMPARE(pathlimits::EntryBytes(root + QStringLiteral("/plain")), dir.root + "/plain");
    }
};

QTEST_MAIN(TestPathLimits)
#include "test_path_limits.moc"
