// The program's mark in every JPEG it writes, and how a file at an output path is told to be
// one of ours: only a comment segment before the image data that names the program counts.

#include "imaging/jpeg_file.h"
#include "imaging/program_mark.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <sys/stat.h>

namespace {

// Builds one JPEG marker segment: 0xFF, the marker byte, a big-endian length that counts its own
// two bytes plus the payload, then the payload; a 14-byte payload gives length 16, written as 0x00
// 0x10.
QByteArray Segment(quint8 marker, const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

const QByteArray kSoi("\xFF\xD8", 2);
// The explicit size keeps the embedded NUL bytes, where the constructor without a size would stop
// at the first one.
const QByteArray kJfif = Segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
// A start-of-scan segment with a zeroed header, two data bytes and the end-of-image marker, so
// anything appended after it lies past the image data.
const QByteArray kScan = Segment(0xDA, QByteArray(10, '\0')) + QByteArray("\x12\x34\xFF\xD9", 4);

// QFile::encodeName gives the path in the file system's byte encoding, so HasProgramMark sees the
// name the system sees.
bool Marked(const QString& path) { return imaging::HasProgramMark(QFile::encodeName(path).toStdString()); }

}  // namespace

// Checks that written JPEGs carry the program's mark and that HasProgramMark accepts a file only
// when a comment segment before the scan names the program with a version, and only when the path
// is a plain file.
class TestProgramMark : public QObject {
    Q_OBJECT

private slots:
    // What the encoder writes carries the mark, after an ICC profile too.
    void encoderWritesTheMark() {
        QTemporaryDir dir;
        const std::vector<std::uint8_t> icc(70000, 7);  // two APP2 chunks before the comment
        // One pass without and one with an ICC profile, so the mark must be found past the profile
        // segments as well.
        for (const bool withIcc : {false, true}) {
            const QString path = dir.filePath(withIcc ? "icc.jpg" : "plain.jpg");
            {
                // The inner block ends the writer's lifetime before the file is examined; all
                // eight rows are written before Commit.
                imaging::JpegFile file(QFile::encodeName(path).toStdString(), 8, 8, imaging::JpegInput::Gray8, 85,
                                       withIcc ? icc : std::vector<std::uint8_t>{});
                const std::vector<std::uint8_t> row(8, 128);
                for (int y = 0; y < 8; ++y)
                    file.WriteRow(row.data());
                file.Commit();
            }
            QVERIFY(Marked(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains(QByteArray::fromStdString(imaging::ProgramMark())));
        }
        // Nine is the length of the name plus its space, so the mark must also carry something
        // after the space.
        QVERIFY(imaging::ProgramMark().starts_with("Pictavor ") && imaging::ProgramMark().size() > 9);
    }

    void filesTold_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("marked");
        const QByteArray mark = Segment(0xFE, "Pictavor 0.0.1");
        QTest::newRow("mark after JFIF") << kSoi + kJfif + mark + kScan << true;
        // The 65000-byte segment has to be skipped by its declared length to reach the comment,
        // and a version other than the program's own still counts.
        QTest::newRow("mark of another version after a large EXIF segment")
            << kSoi + kJfif + Segment(0xE1, "Exif\0\0" + QByteArray(65000, 'x')) + Segment(0xFE, "Pictavor 9.2") + kScan
            << true;
        QTest::newRow("a camera's JPEG: another comment") << kSoi + kJfif + Segment(0xFE, "OLYMPUS DIGITAL CAMERA") + kScan
                                                         << false;
        QTest::newRow("no comment") << kSoi + kJfif + kScan << false;
        // The name with no space and version after it is not a mark.
        QTest::newRow("the name without a version") << kSoi + Segment(0xFE, "Pictavor") + kScan << false;
        QTest::newRow("the name after the image data") << kSoi + kJfif + kScan + Segment(0xFE, "Pictavor 1.0") << false;
        // Eight bytes hold the four-byte segment header and four payload bytes, so the declared
        // length runs past the end of the file.
        QTest::newRow("cut inside the comment") << kSoi + kJfif + mark.left(8) << false;
        QTest::newRow("a segment length that points past the end") << kSoi + QByteArray("\xFF\xE1\xFF\xFF", 4) << false;
        // Ten bytes of PNG signature followed by the name: without a JPEG start nothing is
        // searched.
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\nPictavor 1.0", 20) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    // Each row's bytes go to a fresh x.jpg, and the answer must match the row's expectation.
    void filesTold() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, marked);
        QTemporaryDir dir;
        QFile file(dir.filePath("x.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(Marked(file.fileName()), marked);
    }

    // Only a plain file counts: a link to a marked file, a folder or a FIFO (which must not block)
    // is nobody's result.
    void onlyPlainFiles() {
        QTemporaryDir dir;
        QFile file(dir.filePath("marked.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kSoi + Segment(0xFE, "Pictavor 1.0") + kScan);
        file.close();
        QVERIFY(Marked(file.fileName()));
        // A symbolic link to a file that is itself marked must still be refused.
        QVERIFY(QFile::link(file.fileName(), dir.filePath("link.jpg")));
        QVERIFY(!Marked(dir.filePath("link.jpg")));
        QVERIFY(!Marked(dir.path()));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.jpg")).constData(), 0600), 0);
        QVERIFY(!Marked(dir.filePath("fifo.jpg")));
        QVERIFY(!Marked(dir.filePath("missing.jpg")));
    }
};

// The tests need no GUI, so a core application suffices.
QTEST_GUILESS_MAIN(TestProgramMark)
#include "test_program_mark.moc"
