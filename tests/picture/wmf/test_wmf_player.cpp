/*
 * Tests the metafile player by building small metafiles in memory, playing them through wmf::Play,
 * and checking the picture's size, chosen pixel colours, or error number 481. Metafile packs each
 * record as a 32-bit size in words, a 16-bit function and little-endian parameter words, then
 * wraps them in a plain or placeable header; Brush, Pen, Select, Rect and Fill append the common
 * records in file order. PlayError turns a thrown ErrorRecord into its number, so data-driven rows
 * compare against 0 or 481. Whole case files and corpus files are compared by Mismatch with an
 * expected PNG or with a wmf2gd rendering when that tool is on the path. Text decoding, bounded
 * work on hostile input and loading through picture::LoadPicture are checked as well.
 */
#include "picture/error_record.h"
#include "picture/picture_loader.h"
#include "picture/wmf/wmf_format.h"
#include "picture/wmf/wmf_player.h"
#include "picture/wmf/wmf_text.h"
#include "support/picture_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds small metafiles record by record.
class Metafile {
public:
    // Each word is written as a little-endian 16-bit value, the tail follows as raw bytes, and the
    // record size counts whole words. For example, record(SelectObject, {1}) gives 2 parameter
    // bytes and a size of 4 words, 8 bytes in all.
    Metafile& record(quint16 function, const QList<int>& words, const QByteArray& tail = {}) {
        QByteArray params;
        for (int word : words)
            Put16(params, quint16(word));
        params += tail;
        // An odd tail, such as a string of three characters, gets one zero byte so the size in
        // words covers every byte and the next record starts on a word.
        if (params.size() % 2)
            params += '\0';
        QByteArray rec;
        // The 3 covers the record's own size field (two words) and its function word.
        Put32(rec, quint32(3 + params.size() / 2));
        Put16(rec, function);
        records_ += rec + params;
        return *this;
    }
    // Bytes go in exactly as given, with no size field or padding, so tests can write records
    // whose size field lies.
    Metafile& raw(const QByteArray& bytes) {
        records_ += bytes;
        return *this;
    }
    // The count is written into the plain header's object-count word; it defaults to 8 slots.
    Metafile& objects(int count) {
        objects_ = count;
        return *this;
    }
    // A plain metafile: header, records, end-of-file record.
    QByteArray plain(bool withEnd = true) const {
        // withEnd false leaves off the closing record, for the case that a file simply stops after
        // its last drawing record.
        QByteArray body = records_;
        if (withEnd)
            body += QByteArray::fromHex("030000000000");
        QByteArray header;
        // Nine header words in all; the second is the header size in words, which
        // brokenFilesRaise481 overwrites at byte 24 of a placeable file (22 placeable bytes plus
        // the first word).
        Put16(header, 1);
        Put16(header, 9);
        Put16(header, 0x0300);
        // The total size in words is the 9 header words plus the body; the body is whole words as
        // long as only record() was used.
        Put32(header, quint32(9 + body.size() / 2));
        Put16(header, quint16(objects_));
        Put32(header, 0);
        Put16(header, 0);
        return header + body;
    }
    // A placeable metafile with the given bounding box and units per inch.
    QByteArray placeable(QRect box, int inch, bool withEnd = true) const {
        // The 22-byte placeable prefix is the 32-bit key, a zero word, the box as left, top, right
        // and bottom, units per inch, a zero 32-bit field and a checksum word. The quint16 casts
        // wrap negative coordinates to two's complement, so a left of -300 is written as 0xFED4.
        QByteArray header;
        Put32(header, 0x9AC6CDD7u);
        Put16(header, 0);
        Put16(header, quint16(box.left()));
        Put16(header, quint16(box.top()));
        Put16(header, quint16(box.left() + box.width()));
        Put16(header, quint16(box.top() + box.height()));
        Put16(header, quint16(inch));
        Put32(header, 0);
        // The checksum XORs the ten little-endian words in the 20 bytes written so far; the
        // checksum word itself is left out.
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= quint16(uchar(header[i]) | uchar(header[i + 1]) << 8);
        Put16(header, sum);
        return header + plain(withEnd);
    }

    // Little-endian: low byte first. Put32 writes the low word, then the high word.
    static void Put16(QByteArray& data, quint16 value) { data.append(char(value & 0xff)).append(char(value >> 8)); }
    static void Put32(QByteArray& data, quint32 value) {
        Put16(data, quint16(value));
        Put16(data, quint16(value >> 16));
    }

private:
    QByteArray records_;
    int objects_ = 8;
};

// COLORREF words (low, high) of a colour.
QList<int> Ref(QRgb colour) { return {qRed(colour) | qGreen(colour) << 8, qBlue(colour)}; }


// A bottom-up 24-bit DIB of w x h pixels: left half red, right half blue, top row green.
QByteArray Dib(int w, int h) {
    // The 40-byte header holds size, width, height, one plane and 24 bits a pixel; the 24 zero
    // bytes leave compression at 0 (uncompressed) and the remaining fields empty. No palette
    // follows.
    QByteArray dib;
    Metafile::Put32(dib, 40);
    Metafile::Put32(dib, quint32(w));
    Metafile::Put32(dib, quint32(h));
    Metafile::Put16(dib, 1);
    Metafile::Put16(dib, 24);
    dib += QByteArray(24, '\0');
    // Rows are padded to a multiple of four bytes: w = 4 gives 12 bytes unpadded, and w = 5 gives
    // 15 rounded up to 16.
    const int stride = (w * 3 + 3) & ~3;
    for (int row = 0; row < h; ++row) {  // bottom row first
        QByteArray line;
        for (int x = 0; x < w; ++x) {
            // The last row stored (row h - 1) is the top of a bottom-up picture, so it is the
            // green row; elsewhere x below w / 2 is red. For w = 4, columns 0 and 1 are red and
            // columns 2 and 3 are blue.
            const QRgb c = row == h - 1 ? qRgb(0, 255, 0) : x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            // Pixels are stored blue, green, red.
            line.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        line.resize(stride, '\0');
        dib += line;
    }
    return dib;
}


// Record helpers: objects and shapes in the parameter order of the file (last argument first).
Metafile& Brush(Metafile& m, int style, QRgb colour, int hatch = 0) {
    // Parameter order is style, the two colour words, then the hatch index.
    return m.record(wmf::CreateBrushIndirect, {style, Ref(colour)[0], Ref(colour)[1], hatch});
}
Metafile& Pen(Metafile& m, int style, int width, QRgb colour) {
    // Parameter order is style, width, a zero word, then the two colour words.
    return m.record(wmf::CreatePenIndirect, {style, width, 0, Ref(colour)[0], Ref(colour)[1]});
}
Metafile& Select(Metafile& m, int index) { return m.record(wmf::SelectObject, {index}); }
// The file stores the four edges bottom, right, top, left, so callers pass them in reading order
// and the helper reverses them.
Metafile& Rect(Metafile& m, quint16 function, int l, int t, int r, int b) { return m.record(function, {b, r, t, l}); }
// A null pen in slot 0 and a solid brush of colour in slot 1, both selected.
Metafile& Fill(Metafile& m, QRgb colour) {
    // The tests count on each new object taking the lowest free slot. Called first on an empty
    // metafile, Fill therefore puts the pen in slot 0 and the brush in slot 1, and later objects
    // start at slot 2.
    Pen(m, 5, 0, 0);
    Select(m, 0);
    Brush(m, 0, colour);
    return Select(m, 1);
}

// These are opaque colours, so they compare directly with pixels of the RGB32 pictures the player
// returns.
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0);
// 96 units at 96 units an inch: one unit is one pixel.
const QRect kPixels(0, 0, 96, 96);

// Returns 0 on success, copying the picture only when asked; a thrown ErrorRecord becomes its
// number. Any other exception is not caught and reaches QtTest.
int PlayError(const QByteArray& data, QImage* picture = nullptr, const wmf::PlayLimits& limits = {}) {
    try {
        const QImage image = wmf::Play(data, limits);
        if (picture)
            *picture = image;
        return 0;
    } catch (const errors::ErrorRecord& error) {
        return error.number;
    }
}

// With no corpus this would give a path under "/wmf/"; the callers check CorpusDir first.
QString Corpus(const QString& relative) { return testsupport::CorpusDir() + QStringLiteral("/wmf/") + relative; }

// An unreadable file gives an empty array, which plays as error 481 ("empty" row), so a missing
// file fails a comparison rather than crashing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks each of red, green and blue against the tolerance; alpha is ignored.
bool Near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The share of ours' pixels that differ from every reference pixel within one pixel of them by
// more than a quarter of the colour range, and the same the other way round; the larger of the two.
double Mismatch(const QImage& ours, const QImage& reference) {
    // For each pixel of a, searches the 3 x 3 neighbourhood at the same place in b for a pixel
    // within 64 a channel, a quarter of 256. Neighbours outside b are skipped, so images of
    // different sizes still compare. For example, 150 unmatched pixels in a 100 x 100 image give
    // 0.015.
    auto oneWay = [](const QImage& a, const QImage& b) {
        qint64 bad = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u >= 0 && v >= 0 && u < b.width() && v < b.height() && Near(p, b.pixel(u, v), 64))
                            found = true;
                    }
                bad += !found;
            }
        }
        return double(bad) / (qint64(a.width()) * a.height());
    };
    // Taking both directions catches a line drawn in only one of the two images: every pixel of
    // that line has no close neighbour in the other image.
    return std::max(oneWay(ours, reference), oneWay(reference, ours));
}

// The reference rendering of libwmf's wmf2gd at size, laid on white; null when it cannot be had.
QImage Reference(const QString& path, QSize size, const QString& savedAs) {
    // The tool is searched for on the executable path; if it is absent, the null result makes the
    // caller skip the comparison.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("wmf2gd"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    // Asks for a PNG fitted within the given width and height, written to savedAs so it stays
    // among the artefacts.
    process.start(tool, {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("--maxwidth=%1").arg(size.width()),
                         QStringLiteral("--maxheight=%1").arg(size.height()), QStringLiteral("--maxsize"),
                         QStringLiteral("-o"), savedAs, path});
    // Waits up to 60 seconds; a timeout or a non-zero exit code also yields a null image.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QImage image(savedAs);
    if (image.isNull())
        return {};
    // The PNG may have transparent areas, so it is drawn over an opaque white RGB32 image to match
    // our pictures' white background and format.
    QImage onWhite(image.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, image);
    return onWhite;
}

}  // namespace

// Each name_data / name pair is a QtTest data-driven test: the _data slot adds rows, and the test
// slot runs once for each row, reading it with QFETCH.
class TestWmfPlayer : public QObject {
    Q_OBJECT

private slots:
    void wholePictures_data();
    void wholePictures();
    void corpusAgainstReference_data();
    void corpusAgainstReference();
    void pictureSize_data();
    void pictureSize();
    void brokenFilesRaise481_data();
    void brokenFilesRaise481();
    void drawsRecords_data();
    void drawsRecords();
    void hatchedBrushOnOpaqueBackground();
    void textInTextColour_data();
    void textInTextColour();
    void doubleByteText();
    void hostileDrawingIsBounded();
    void loaderPlaysMetafilesByContent();
};

// The cases in cases/ (written by cases/make_cases.py): each <case>.wmf beside the expected
// <case>.png, libwmf's rendering checked by eye. At most kCaseMismatch of the pixels may differ
// (see Mismatch): anti-aliased edges and the odd pixel of a line's end.
constexpr double kCaseMismatch = 0.02;

// The case files are listed in name order, and each row is named by its base name. A directory
// without cases fails the test instead of passing with no rows.
void TestWmfPlayer::wholePictures_data() {
    QTest::addColumn<QString>("metafile");
    const QDir cases(QStringLiteral(PICTAVOR_WMF_CASES_DIR));
    const QStringList names = cases.entryList({QStringLiteral("*.wmf")}, QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), "no cases");
    for (const QString& name : names)
        QTest::newRow(qPrintable(QFileInfo(name).completeBaseName())) << cases.filePath(name);
}

void TestWmfPlayer::wholePictures() {
    QFETCH(QString, metafile);
    // chopped(4) removes ".wmf", so the expected PNG and the artefact share the case's name.
    const QString base = metafile.chopped(4);
    const QImage expected(base + QStringLiteral(".png"));
    QVERIFY2(!expected.isNull(), "the expected picture is missing");
    QImage ours;
    // Playing must succeed and match the expected size before pixels are compared. Our picture is
    // saved first, so a failing case leaves it behind for a look.
    QCOMPARE(PlayError(ReadAll(metafile), &ours), 0);
    QCOMPARE(ours.size(), expected.size());
    QVERIFY(ours.save(testsupport::ArtefactsDir() + QStringLiteral("/wmf_case_") + QFileInfo(base).fileName() +
                      QStringLiteral(".png")));
    // The expected PNG is converted so both sides are opaque 32-bit pixels before comparison.
    const double mismatch = Mismatch(ours, expected.convertToFormat(QImage::Format_RGB32));
    qInfo("%.2f%% of the pixels differ from the expected picture", mismatch * 100);
    QVERIFY2(mismatch <= kCaseMismatch, qPrintable(QStringLiteral("%1% differ").arg(mismatch * 100)));
}

void TestWmfPlayer::corpusAgainstReference_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The largest share of pixels that may differ from wmf2gd's rendering (see Mismatch); < 0: not
    // compared but must show something, where wmf2gd frames the picture by the drawing's own
    // bounds instead of the header (plain files, a drawing that runs past its placeable box) or
    // draws nothing.
    QTest::addColumn<double>("tolerance");
    // Polygons of the tractor's wheels are filled a little differently by wmf2gd.
    QTest::newRow("tractor") << "placeable_clipart_tractor.wmf" << QSize(133, 107) << 0.12;
    QTest::newRow("santa") << "placeable_clipart_santa.wmf" << QSize(181, 194) << 0.02;
    QTest::newRow("tiny shapes") << "placeable_tiny-shapes.wmf" << QSize(110, 110) << -1.0;
    // White polygons on white: both renderings are blank.
    QTest::newRow("polygons") << "placeable_polygons_empty-polygon-close.wmf" << QSize(1073, 304) << 0.01;
    // Differences are the fonts: Japanese text needs a CJK font, wmf2gd shows it as symbols.
    QTest::newRow("table with text") << "placeable_table-with-text_poi60677.wmf" << QSize(1693, 1143) << 0.04;
    QTest::newRow("hello world bitmap") << "placeable_text-hello-world.wmf" << QSize(155, 96) << 0.01;
    // wmf2gd draws this one blank; ours shows its Chinese text.
    QTest::newRow("symbol font text") << "placeable_symbol-font-text_poi64716.wmf" << QSize(445, 520) << -1.0;
    // wmf2gd draws every table in the Symbol font; we draw Wingdings tables in a fallback font.
    QTest::newRow("symbol tables") << "placeable_symbol-wingdings-font-tables.wmf" << QSize(567, 503) << 0.2;
    QTest::newRow("plain line drawing") << "non-placeable_line-drawing-with-text.wmf" << QSize(443, 182) << -1.0;
    QTest::newRow("plain ole icon") << "non-placeable_text-ole-icon-charset.wmf" << QSize(102, 67) << -1.0;
    // wmf2gd stops on this file; ours must play it.
    QTest::newRow("all record types") << "edge/placeable_all-record-types_generated_libwmf-rejects.wmf"
                                      << QSize(1056, 816) << -1.0;
}

void TestWmfPlayer::corpusAgainstReference() {
    // Without the corpus every row is skipped, not failed.
    if (testsupport::CorpusDir().isEmpty())
        QSKIP("The image corpus (../shared/corpus) is not present on this machine");
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(double, tolerance);
    const QString path = Corpus(file);
    QImage ours;
    QCOMPARE(PlayError(ReadAll(path), &ours), 0);
    QCOMPARE(ours.size(), size);
    const QString base = testsupport::ArtefactsDir() + QStringLiteral("/wmf_") + QFileInfo(file).completeBaseName();
    QVERIFY(ours.save(base + QStringLiteral(".ours.png")));
    // A negative tolerance still demands some drawing: the picture must differ from a white
    // picture of the same size and format.
    if (tolerance < 0) {
        const QImage blank = [&] {
            QImage white(size, QImage::Format_RGB32);
            white.fill(kWhite);
            return white;
        }();
        QVERIFY2(ours != blank, "nothing drawn");
    }
    // A missing tool or a failed run ends the row as a pass after the size and blank checks above.
    const QImage reference = Reference(path, size, base + QStringLiteral(".wmf2gd.png"));
    if (reference.isNull()) {
        qInfo("no reference rendering");
        return;
    }
    QCOMPARE(reference.size(), size);
    const double mismatch = Mismatch(ours, reference);
    qInfo("%s: %.2f%% of the pixels differ from wmf2gd", qPrintable(file), mismatch * 100);
    // For negative tolerances the mismatch is only logged.
    if (tolerance >= 0)
        QVERIFY2(mismatch <= tolerance, qPrintable(QStringLiteral("%1% differ").arg(mismatch * 100)));
}

void TestWmfPlayer::pictureSize_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    Metafile empty;
    // 1440 units at 1440 an inch is one inch, 96 pixels; 720 units gives 48.
    QTest::newRow("placeable, inch at 1440") << empty.placeable(QRect(0, 0, 1440, 720), 1440) << QSize(96, 48);
    // Only the box's width and height count: 600 units at 600 an inch is 96 pixels, whatever the
    // origin.
    QTest::newRow("placeable, negative origin") << empty.placeable(QRect(-300, -150, 600, 300), 600)
                                                << QSize(96, 48);
    // Zero units per inch is read as 1440: 2880 / 1440 * 96 = 192.
    QTest::newRow("placeable, no units per inch: twips") << empty.placeable(QRect(0, 0, 2880, 1440), 0)
                                                         << QSize(192, 96);
    // 32000 units at one an inch would be 32000 inches; the width is capped at 4096 and the height
    // follows the 2:1 shape, giving 2048.
    QTest::newRow("placeable, huge: capped, shape kept") << empty.placeable(QRect(0, 0, 32000, 16000), 1)
                                                         << QSize(4096, 2048);
    Metafile window;
    // Words are read last first, so {200, 300} is x = 300 and y = 200; a plain file is sized one
    // unit a pixel, giving 300 x 200.
    window.record(wmf::SetWindowOrg, {0, 0}).record(wmf::SetWindowExt, {200, 300});
    QTest::newRow("plain: window extent") << window.plain() << QSize(300, 200);
    // An empty placeable box falls back to the window extent, as a plain file does.
    QTest::newRow("placeable, empty box: window extent") << window.placeable(QRect(0, 0, 0, 0), 1440)
                                                         << QSize(300, 200);
    Metafile flipped;
    flipped.record(wmf::SetWindowExt, {-200, 300});
    // A negative extent counts by its size: -200 gives a height of 200.
    QTest::newRow("plain: negative extent") << flipped.plain() << QSize(300, 200);
    Metafile huge;
    huge.record(wmf::SetWindowExt, {30000, 32000});
    // x = 32000 is capped to 4096; y = 30000 scales by the same factor, 30000 * 4096 / 32000 =
    // 3840.
    QTest::newRow("plain: huge extent capped") << huge.plain() << QSize(4096, 3840);
}

void TestWmfPlayer::pictureSize() {
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QImage picture;
    QCOMPARE(PlayError(data, &picture), 0);
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    // With no drawing records the picture is just its white background.
    QCOMPARE(picture.pixel(size.width() / 2, size.height() / 2), kWhite);
}

void TestWmfPlayer::brokenFilesRaise481_data() {
    QTest::addColumn<QByteArray>("data");
    Metafile rect;
    Fill(rect, kRed);
    Rect(rect, wmf::Rectangle, 0, 0, 10, 10);
    // good is a valid placeable file; most rows below are prefixes or edits of it.
    const QByteArray good = rect.placeable(kPixels, 96);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("just some words, not a metafile");
    // These prefixes stop inside the file: after the key, after the 22-byte placeable prefix, and
    // 8 bytes into the 18-byte plain header.
    QTest::newRow("placeable key only") << good.left(4);
    QTest::newRow("placeable header only") << good.left(22);
    QTest::newRow("header cut short") << good.left(30);
    QByteArray wrongHeader = good;
    wrongHeader[24] = 7;  // header size in words
    QTest::newRow("wrong header size") << wrongHeader;
    // The plain form of the same drawing has no window extent to size it by, which must be an
    // error rather than a guessed size.
    QTest::newRow("plain without a window extent") << rect.plain();
    Metafile tooLong;
    Fill(tooLong, kRed);
    tooLong.raw(QByteArray::fromHex("ffff0000" "1b04" "0a000a000000"));  // claims 128 KB
    QTest::newRow("record claims more than the file") << tooLong.placeable(kPixels, 96);
    // Dropping 8 bytes removes the 6-byte closing record and the last word of the rectangle
    // record, so that record claims more than is left.
    QTest::newRow("record cut off by the end of file") << good.left(good.size() - 8);
    Metafile zero;
    zero.raw(QByteArray::fromHex("00000000" "1b04"));
    // Sizes 0 and 2 are smaller than the 3 words a record's own size and function fields take.
    QTest::newRow("record of size 0") << zero.placeable(kPixels, 96);
    Metafile two;
    two.raw(QByteArray::fromHex("02000000" "1b04"));
    QTest::newRow("record of size 2") << two.placeable(kPixels, 96);
    // The corpus row exists only when the corpus is present.
    if (!testsupport::CorpusDir().isEmpty())
        QTest::newRow("corpus: bizarre record size")
            << ReadAll(Corpus(QStringLiteral("broken/non-placeable_bizarre-record-size_poi61338.wmf")));
}

void TestWmfPlayer::brokenFilesRaise481() {
    QFETCH(QByteArray, data);
    QCOMPARE(PlayError(data), 481);
}

// Each row is played into a 96 x 96 picture; each point's colour must come within 8 a channel of
// the matching colour.
void TestWmfPlayer::drawsRecords_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QRgb>>("colours");

    {
        Metafile m;
        Pen(m, 0, 1, kBlack);
        Select(m, 0);
        Brush(m, 0, kRed);
        Select(m, 1);
        Rect(m, wmf::Rectangle, 10, 10, 50, 50);
        // The one-unit pen lies on the edge at x = 10, the red brush fills the inside, and (60,
        // 60) is outside the rectangle.
        QTest::newRow("rectangle: brush inside, pen on the edge")
            << m.placeable(kPixels, 96) << QList<QPoint>{{30, 30}, {10, 30}, {60, 60}}
            << QList<QRgb>{kRed, kBlack, kWhite};
    }
    for (int style : {0, 6}) {
        // A 20-unit pen straddles the edge, or keeps inside it as PS_INSIDEFRAME.
        Metafile m;
        Pen(m, style, 20, kBlue);
        Select(m, 0);
        Brush(m, 1, kRed);
        Select(m, 1);
        Rect(m, wmf::Rectangle, 20, 20, 76, 76);
        // Brush style 1 is hollow, so the centre stays white. The straddling pen covers 10..30
        // around the edge at 20, so x = 15 is blue; the inside-frame pen covers 20..40, so x = 15
        // stays white and x = 25 is blue in both.
        QTest::newRow(style ? "wide pen, inside frame" : "wide pen")
            << m.placeable(kPixels, 96) << QList<QPoint>{{15, 48}, {25, 48}, {48, 48}}
            << QList<QRgb>{style ? kWhite : kBlue, kBlue, kWhite};
    }
    {
        Metafile m;
        Pen(m, 0, 1, kBlack);
        Select(m, 0);
        Brush(m, 1, kRed);
        Select(m, 1);
        Rect(m, wmf::Rectangle, 10, 10, 50, 50);
        QTest::newRow("null brush") << m.placeable(kPixels, 96) << QList<QPoint>{{30, 30}, {10, 30}}
                                    << QList<QRgb>{kWhite, kBlack};
    }
    {
        Metafile m;
        Fill(m, kBlue);
        Rect(m, wmf::Ellipse, 0, 0, 96, 96);
        // The ellipse fills the whole picture, so the corners at (3, 3) and (93, 93) lie outside
        // its curve.
        QTest::newRow("ellipse") << m.placeable(kPixels, 96) << QList<QPoint>{{48, 48}, {3, 3}, {93, 93}}
                                 << QList<QRgb>{kBlue, kWhite, kWhite};
    }
    {
        Metafile m;
        Fill(m, kBlue);
        m.record(wmf::RoundRect, {40, 40, 90, 90, 6, 6});
        // Read last first: a box from 6 to 90 with 40-unit corner rounding, so (7, 7) falls in the
        // cut-away corner while (48, 7) is on the straight top edge.
        QTest::newRow("round rectangle") << m.placeable(kPixels, 96) << QList<QPoint>{{48, 48}, {7, 7}, {48, 7}}
                                         << QList<QRgb>{kBlue, kWhite, kBlue};
    }
    for (int mode : {1, 2}) {
        // Two nested squares drawn the same way round: the inner one is a hole only when alternating.
        Metafile m;
        Fill(m, kRed);
        m.record(wmf::SetPolyFillMode, {mode});
        // Two polygons of 4 points each, given as x, y pairs in order: the outer square 0..90 and
        // the inner square 30..60. Mode 1 alternates and mode 2 winds, so only mode 1 leaves (45,
        // 45) white.
        m.record(wmf::PolyPolygon, {2, 4, 4, 0, 0, 90, 0, 90, 90, 0, 90, 30, 30, 60, 30, 60, 60, 30, 60});
        QTest::newRow(mode == 1 ? "polypolygon, alternate" : "polypolygon, winding")
            << m.placeable(kPixels, 96) << QList<QPoint>{{10, 10}, {45, 45}}
            << QList<QRgb>{kRed, mode == 1 ? kWhite : kRed};
    }
    {
        Metafile m;
        Fill(m, kGreen);
        // One triangle of 3 points, with corners at (0, 0), (90, 0) and (0, 90); (80, 80) lies
        // beyond its diagonal.
        m.record(wmf::Polygon, {3, 0, 0, 90, 0, 0, 90});
        QTest::newRow("polygon") << m.placeable(kPixels, 96) << QList<QPoint>{{20, 20}, {80, 80}}
                                 << QList<QRgb>{kGreen, kWhite};
    }
    {
        Metafile m;
        Pen(m, 0, 1, kRed);
        Select(m, 0);
        // MoveTo and LineTo take y before x, so this is a horizontal line at y = 50. Polyline
        // points come as x, y pairs, which makes the second a vertical line at x = 20.
        m.record(wmf::MoveTo, {50, 0}).record(wmf::LineTo, {50, 96});
        m.record(wmf::Polyline, {2, 20, 0, 20, 96});
        QTest::newRow("move, line, polyline") << m.placeable(kPixels, 96)
                                              << QList<QPoint>{{40, 50}, {20, 70}, {40, 60}}
                                              << QList<QRgb>{kRed, kRed, kWhite};
    }
    {
        // Logical y grows upwards: a square at the logical origin lands at the bottom left.
        Metafile m;
        // Read last first: the origin is y = 96 and the extent is 96 wide and -96 high, so logical
        // y = 0..30 maps to device rows 66..96.
        m.record(wmf::SetWindowOrg, {96, 0}).record(wmf::SetWindowExt, {-96, 96});
        Fill(m, kRed);
        Rect(m, wmf::Rectangle, 0, 0, 30, 30);
        QTest::newRow("window with y upwards") << m.placeable(kPixels, 96) << QList<QPoint>{{10, 85}, {10, 10}}
                                               << QList<QRgb>{kRed, kWhite};
    }
    {
        // A window half the size of the box doubles everything.
        Metafile m;
        // 48 logical units across 96 pixels makes each unit two pixels, so the 24-unit square
        // covers 0..48 and (60, 60) is outside it.
        m.record(wmf::SetWindowOrg, {0, 0}).record(wmf::SetWindowExt, {48, 48});
        Fill(m, kRed);
        Rect(m, wmf::Rectangle, 0, 0, 24, 24);
        QTest::newRow("window extent scales") << m.placeable(kPixels, 96) << QList<QPoint>{{40, 40}, {60, 60}}
                                              << QList<QRgb>{kRed, kWhite};
    }
    {
        Metafile m;
        Fill(m, kRed);
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        // With the null pen only the brush draws, so each mode acts on whole areas. The blue brush
        // is created later in slot 2, and under R2_NOP it leaves the bottom right quarter red.
        m.record(wmf::SetRop2, {7});  // R2_XORPEN: red over red gives black
        Rect(m, wmf::Rectangle, 0, 0, 48, 96);
        m.record(wmf::SetRop2, {6});  // R2_NOT inverts: red becomes cyan
        Rect(m, wmf::Rectangle, 48, 0, 96, 48);
        m.record(wmf::SetRop2, {11});  // R2_NOP draws nothing
        Brush(m, 0, kBlue);
        Select(m, 2);
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QTest::newRow("rop2: xor, not, nop") << m.placeable(kPixels, 96)
                                             << QList<QPoint>{{20, 50}, {70, 20}, {70, 70}}
                                             << QList<QRgb>{kBlack, qRgb(0, 255, 255), kRed};
    }
    {
        Metafile m;
        Fill(m, kRed);
        Brush(m, 0, kBlue);
        // The blue brush sits in slot 2 before SaveDC. After the save it is selected, and the clip
        // is cut to the left half (0..48 across, read last first). RestoreDC -1 goes back to the
        // red brush and the full picture, so both halves end red.
        m.record(wmf::SaveDC, {});
        Select(m, 2);
        m.record(wmf::IntersectClipRect, {96, 48, 0, 0});
        m.record(wmf::RestoreDC, {-1});
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QTest::newRow("restore brings back brush and clip")
            << m.placeable(kPixels, 96) << QList<QPoint>{{20, 50}, {70, 50}} << QList<QRgb>{kRed, kRed};
    }
    {
        Metafile m;
        Fill(m, kRed);
        // The clip is first cut to the left half, then the square 0..20 is excluded: (30, 50) is
        // drawn, while (70, 50) and (10, 10) are not.
        m.record(wmf::IntersectClipRect, {96, 48, 0, 0});
        m.record(wmf::ExcludeClipRect, {20, 20, 0, 0});
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QTest::newRow("intersect and exclude clip") << m.placeable(kPixels, 96)
                                                    << QList<QPoint>{{30, 50}, {70, 50}, {10, 10}}
                                                    << QList<QRgb>{kRed, kWhite, kWhite};
    }
    {
        // A region of one scan, 10..40 both ways: as the clip, and painted with a brush.
        const QList<int> region{0, 6, 0, 0, 34, 1, 2, 10, 10, 40, 40, 2, 10, 40, 10, 40, 2};
        Metafile m;
        Fill(m, kRed);
        // The region takes slot 2, after the pen and brush from Fill.
        m.record(wmf::CreateRegion, region);
        m.record(wmf::SelectClipRegion, {2});
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        // Slot 0 holds the pen, so this select leaves no clip. The blue brush then takes slot 3
        // and the second region slot 4, and FillRegion fills region 4 with brush 3. The point (50,
        // 50) lies between the two squares and stays white.
        m.record(wmf::SelectClipRegion, {0});  // not a region: no clip
        Brush(m, 0, kBlue);
        m.record(wmf::CreateRegion, QList<int>{0, 6, 0, 0, 34, 1, 2, 60, 60, 90, 90, 2, 60, 90, 60, 90, 2});
        m.record(wmf::FillRegion, {4, 3});
        QTest::newRow("regions: clip and fill") << m.placeable(kPixels, 96)
                                                << QList<QPoint>{{20, 20}, {50, 50}, {70, 70}, {5, 70}}
                                                << QList<QRgb>{kRed, kWhite, kBlue, kWhite};
    }
    {
        // Slot 0 is freed and taken by the next object: selecting 0 gives green.
        Metafile m;
        // Red goes to slot 0 and blue to slot 1. Deleting slot 0 lets green take it, and the null
        // pen goes to slot 2, since slot 1 is still in use.
        Brush(m, 0, kRed);
        Brush(m, 0, kBlue);
        m.record(wmf::DeleteObject, {0});
        Brush(m, 0, kGreen);
        Select(m, 0);
        Pen(m, 5, 0, 0);
        Select(m, 2);
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QTest::newRow("deleted slot is reused") << m.placeable(kPixels, 96) << QList<QPoint>{{48, 48}}
                                                << QList<QRgb>{kGreen};
    }
    {
        // Pie from 3 o'clock counter-clockwise to 12 o'clock: the top right quarter.
        Metafile m;
        Fill(m, kRed);
        m.record(wmf::Pie, {0, 48, 48, 96, 96, 96, 0, 0});
        QTest::newRow("pie") << m.placeable(kPixels, 96) << QList<QPoint>{{70, 30}, {30, 30}, {30, 70}, {70, 70}}
                             << QList<QRgb>{kRed, kWhite, kWhite, kWhite};
    }
    {
        Metafile m;
        Fill(m, kRed);
        m.record(wmf::Chord, {96, 48, 0, 48, 96, 96, 0, 0});  // from 12 to 6 o'clock: the left half
        QTest::newRow("chord") << m.placeable(kPixels, 96) << QList<QPoint>{{20, 48}, {76, 48}}
                               << QList<QRgb>{kRed, kWhite};
    }
    {
        Metafile m;
        Fill(m, kRed);
        // Each PatBlt holds the raster operation as two words, low then high, then height, width,
        // y and x. PATCOPY paints 10..50 red, and DSTINVERT turns the white square 60..80 black;
        // (30, 30) lies outside the inverted square.
        m.record(wmf::PatBlt, {0x0021, 0x00F0, 40, 40, 10, 10});   // PATCOPY
        m.record(wmf::PatBlt, {0x0009, 0x0055, 20, 20, 60, 60});   // DSTINVERT
        m.record(wmf::PatBlt, {0x0029, 0x00AA, 96, 96, 0, 0});     // the destination itself
        QTest::newRow("patblt") << m.placeable(kPixels, 96) << QList<QPoint>{{30, 30}, {70, 70}, {5, 5}}
                                << QList<QRgb>{kRed, kBlack, kWhite};
    }
    {
        Metafile m;
        // The raster operation 0x00CC0020 (SRCCOPY) with colour usage 0 stretches the whole 4 x 4
        // source over 96 x 96: the top quarter is green, the left half red, the right half blue.
        m.record(wmf::StretchDib, {0x0020, 0x00CC, 0, 4, 4, 0, 0, 96, 96, 0, 0}, Dib(4, 4));
        QTest::newRow("stretch dib") << m.placeable(kPixels, 96) << QList<QPoint>{{10, 60}, {80, 60}, {48, 5}}
                                     << QList<QRgb>{kRed, kBlue, kGreen};
    }
    {
        Metafile m;
        // A destination height of -96 from y = 96 draws upwards, so the green row ends at the
        // bottom.
        m.record(wmf::DibStretchBlt, {0x0020, 0x00CC, 4, 4, 0, 0, -96, 96, 96, 0}, Dib(4, 4));
        QTest::newRow("dib stretch blt, mirrored upside down")
            << m.placeable(kPixels, 96) << QList<QPoint>{{10, 40}, {80, 40}, {48, 90}}
            << QList<QRgb>{kRed, kBlue, kGreen};
    }
    {
        Metafile m;
        // The 4 x 4 bitmap is copied unscaled to (10, 10): column 11 is in its red half and column
        // 13 in its blue half, with row 12 below the green top row. SetDibToDev puts a second copy
        // at (50, 50).
        m.record(wmf::DibBitBlt, {0x0020, 0x00CC, 0, 0, 4, 4, 10, 10}, Dib(4, 4));
        m.record(wmf::SetDibToDev, {0, 4, 0, 0, 0, 4, 4, 50, 50}, Dib(4, 4));
        QTest::newRow("dib bitblt, set dib to device")
            << m.placeable(kPixels, 96) << QList<QPoint>{{11, 12}, {13, 12}, {51, 52}, {30, 30}}
            << QList<QRgb>{kRed, kBlue, kRed, kWhite};
    }
    {
        Metafile m;
        // Function 0x0777 and this escape are records the player does not draw; both must be
        // passed over by their size so the rectangle after them is still drawn.
        m.record(0x0777, {1, 2, 3, 4, 5});
        m.record(wmf::Escape, {15, 4, 0, 0});
        Fill(m, kRed);
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QTest::newRow("unknown records skipped") << m.placeable(kPixels, 96) << QList<QPoint>{{48, 48}}
                                                 << QList<QRgb>{kRed};
    }
    {
        Metafile m;
        // The colour comes first, then y = 7 and x = 5, so only pixel (5, 7) turns blue.
        m.record(wmf::SetPixel, {Ref(kBlue)[0], Ref(kBlue)[1], 7, 5});
        QTest::newRow("set pixel") << m.placeable(kPixels, 96) << QList<QPoint>{{5, 7}, {6, 7}}
                                   << QList<QRgb>{kBlue, kWhite};
    }
    {
        Metafile m;
        Fill(m, kRed);
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        // Without the closing record, playing stops at the end of the data, and what came before
        // is kept.
        QTest::newRow("no end-of-file record") << m.placeable(kPixels, 96, false) << QList<QPoint>{{48, 48}}
                                               << QList<QRgb>{kRed};
    }
}

void TestWmfPlayer::drawsRecords() {
    QFETCH(QByteArray, data);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QRgb>, colours);
    QImage picture;
    QCOMPARE(PlayError(data, &picture), 0);
    QCOMPARE(picture.size(), QSize(96, 96));
    for (int i = 0; i < points.size(); ++i) {
        const QRgb actual = picture.pixel(points.at(i));
        // On failure the message names the point and both colours as six hex digits.
        QVERIFY2(Near(actual, colours.at(i), 8),
                 qPrintable(QStringLiteral("at (%1,%2): #%3 instead of #%4")
                                .arg(points.at(i).x())
                                .arg(points.at(i).y())
                                .arg(actual & 0xffffff, 6, 16, QLatin1Char('0'))
                                .arg(colours.at(i) & 0xffffff, 6, 16, QLatin1Char('0'))));
    }
}

void TestWmfPlayer::hatchedBrushOnOpaqueBackground() {
    // Hatch lines in the brush colour, the gaps in the background colour when the mode is opaque.
    for (int mode : {1, 2}) {
        Metafile m;
        Pen(m, 5, 0, 0);
        Select(m, 0);
        // Brush style 2 is hatched; the cross pattern sets both horizontal and vertical lines.
        Brush(m, 2, kBlack, 4);  // HS_CROSS
        Select(m, 1);
        m.record(wmf::SetBkColor, Ref(kGreen)).record(wmf::SetBkMode, {mode});
        Rect(m, wmf::Rectangle, 0, 0, 96, 96);
        QImage picture;
        QCOMPARE(PlayError(m.placeable(kPixels, 96), &picture), 0);
        QSet<QRgb> seen;
        for (int y = 40; y < 56; ++y)
            for (int x = 40; x < 56; ++x)
                seen.insert(picture.pixel(x, y));
        // The 16 x 16 sample must hold exactly two colours, black hatch lines and the gaps, which
        // are green when opaque (mode 2) and the white background otherwise, so any blended edge
        // pixel fails.
        QCOMPARE(seen, (QSet<QRgb>{kBlack, mode == 2 ? kGreen : kWhite}));
    }
}

void TestWmfPlayer::textInTextColour_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QRect>("inked");  // where the text must leave ink; the rest stays white
    QTest::addColumn<QRgb>("ink");
    // The font record gives height, a width of 0, escapement and orientation, weight 700 and zero
    // words, followed by the face name padded with zeros to 32 bytes. Every font is the first
    // object, so it lands in slot 0.
    auto font = [](Metafile& m, int height, int escapement = 0) {
        QByteArray face("Liberation Sans");
        face.resize(32, '\0');
        return m.record(wmf::CreateFontIndirect, {height, 0, escapement, escapement, 700, 0, 0, 0, 0}, face);
    };
    {
        QByteArray tail;
        Metafile::Put16(tail, 10);  // y
        Metafile::Put16(tail, 5);   // x
        Metafile t;
        font(t, -30);
        Select(t, 0);
        t.record(wmf::SetTextColor, Ref(kBlue)).record(wmf::SetBkMode, {1});
        // The count of 3 is followed by the string, then y and x. The zero byte after the
        // odd-length string keeps y and x on word boundaries; record()'s own padding would only
        // come at the end.
        t.record(wmf::TextOut, {3}, QByteArray("HHH") + QByteArray(1, '\0') + tail);
        QTest::newRow("text out, top left") << t.placeable(kPixels, 96) << QRect(5, 10, 85, 32) << kBlue;
    }
    {
        Metafile m;
        font(m, -30);
        Select(m, 0);
        m.record(wmf::SetTextColor, Ref(kRed)).record(wmf::SetBkMode, {1});
        m.record(wmf::SetTextAlign, {6 | 24});  // TA_CENTER | TA_BASELINE
        // The words are y = 60, x = 48, a count of 2 and no options; the text is centred on x = 48
        // with its baseline at y = 60.
        m.record(wmf::ExtTextOut, {60, 48, 2, 0}, QByteArray("HH"));
        QTest::newRow("ext text out, centred on the baseline") << m.placeable(kPixels, 96) << QRect(28, 35, 40, 25)
                                                               << kRed;
    }
    {
        Metafile m;
        font(m, -30);
        Select(m, 0);
        m.record(wmf::SetTextColor, Ref(kRed)).record(wmf::SetBkMode, {1});
        QByteArray rectAndText;
        for (int v : {0, 0, 96, 20})
            Metafile::Put16(rectAndText, quint16(v));
        rectAndText += "HHHH";
        // With ETO_CLIPPED the rectangle 0, 0, 96, 20 follows the options and precedes the text,
        // so the 30-unit glyphs are cut off at y = 20.
        m.record(wmf::ExtTextOut, {5, 5, 4, 4 /* ETO_CLIPPED */}, rectAndText);
        QTest::newRow("ext text out, clipped") << m.placeable(kPixels, 96) << QRect(5, 5, 90, 15) << kRed;
    }
}

void TestWmfPlayer::textInTextColour() {
    QFETCH(QByteArray, data);
    QFETCH(QRect, inked);
    QFETCH(QRgb, ink);
    QImage picture;
    QCOMPARE(PlayError(data, &picture), 0);
    // Non-white pixels inside the rectangle may be blended edges. At least one of them must be
    // near the ink colour, and no non-white pixel may lie outside the rectangle.
    bool inkInside = false, inkOutside = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (p == kWhite)
                continue;
            if (inked.contains(x, y))
                inkInside = inkInside || Near(p, ink, 8);
            else
                inkOutside = true;
        }
    QVERIFY(inkInside);
    QVERIFY(!inkOutside);
}

void TestWmfPlayer::doubleByteText() {
    // Shift-JIS "A" and U+5E74 (two bytes): records give one advance a byte, a character takes
    // the advances of all its bytes.
    wmf::LogFont font;
    // Charset 128 is read as Shift-JIS; the first byte is a single-byte character and the other
    // two form one character.
    font.charset = 128;
    const QByteArray bytes = QByteArray::fromHex("41" "944e");
    const QString text = wmf::DecodeText(bytes, font);
    if (text != QString::fromUtf16(u"A\u5E74"))
        QSKIP("No Shift-JIS decoder on this system");
    // Three bytes, three advances: "A" gets 10 and the two-byte character gets 7 + 8 = 15. With
    // only two advances for three bytes, the result is empty.
    QCOMPARE(wmf::CharacterAdvances(text, bytes, {10, 7, 8}, font), (QList<double>{10, 15}));
    QVERIFY(wmf::CharacterAdvances(text, bytes, {10, 7}, font).isEmpty());
    font.charset = 0;
    QCOMPARE(wmf::DecodeText(QByteArray("\x80"), font), QString(QChar(0x20AC)));  // windows-1252 euro sign
}

void TestWmfPlayer::hostileDrawingIsBounded() {
    // A few kilobytes that fill the largest picture over and over end in 481 instead of
    // keeping the player busy; the same records on a small picture are drawn.
    Metafile m;
    Fill(m, kRed);
    for (int i = 0; i < 2000; ++i)
        Rect(m, wmf::Rectangle, 0, 0, 32000, 32000);
    // At one unit an inch the picture is capped at 4096 x 4096, so each of the 2000 rectangles
    // fills about 16.8 million pixels under the default limits, which must end in 481.
    QCOMPARE(PlayError(m.placeable(QRect(0, 0, 32000, 32000), 1)), 481);
    QImage picture;
    // The same records at 32000 units an inch make a one-inch, 96 x 96 picture, which is cheap
    // enough to play in full.
    QCOMPARE(PlayError(m.placeable(QRect(0, 0, 32000, 32000), 32000), &picture), 0);
    QCOMPARE(picture.size(), QSize(96, 96));
    QCOMPARE(picture.pixel(48, 48), kRed);

    // Run-length bitmaps that declare 25 megapixels in a few bytes cost their size to decode,
    // however small the place they are drawn to.
    QByteArray rle;
    // A 40-byte header for 5000 x 5000 pixels, one plane, 8 bits a pixel and run-length
    // compression; the 20 zero bytes fill its remaining fields.
    Metafile::Put32(rle, 40);
    Metafile::Put32(rle, 5000);
    Metafile::Put32(rle, 5000);
    Metafile::Put16(rle, 1);
    Metafile::Put16(rle, 8);
    Metafile::Put32(rle, 1);  // BI_RLE8
    rle += QByteArray(20, '\0');
    // The 256-entry palette is four bytes a colour, all zero.
    rle += QByteArray(4 * 256, '\0');
    rle += QByteArray::fromHex("0001");  // end of bitmap
    Metafile bombs;
    for (int i = 0; i < 10; ++i)
        bombs.record(wmf::StretchDib, {0x0020, 0x00CC, 0, 5000, 5000, 0, 0, 2, 2, 0, 0}, rle);
    QCOMPARE(PlayError(bombs.placeable(kPixels, 96)), 481);
}

void TestWmfPlayer::loaderPlaysMetafilesByContent() {
    QTemporaryDir dir;
    Metafile m;
    Fill(m, kBlue);
    Rect(m, wmf::Rectangle, 0, 0, 96, 96);
    // The copy leaves m unchanged for the placeable file. The plain file needs a window extent,
    // since a plain file without one is an error.
    const QByteArray plain = Metafile(m).record(wmf::SetWindowExt, {96, 96}).plain();
    // The placeable metafile is stored under a .bmp name, so the loader must go by the bytes, not
    // the file extension.
    const QList<QPair<QString, QByteArray>> files{{QStringLiteral("picture.bmp"), m.placeable(kPixels, 96)},
                                                  {QStringLiteral("plain.wmf"), plain}};
    for (const auto& [name, bytes] : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QImage picture = picture::LoadPicture(file.fileName());
        QCOMPARE(picture.size(), QSize(96, 96));
        QCOMPARE(picture.pixel(48, 48), kBlue);
    }
    QFile broken(dir.filePath(QStringLiteral("broken.wmf")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // 60 bytes is the 40 bytes of headers plus 20 bytes of records, so a record is cut off
    // partway.
    broken.write(m.placeable(kPixels, 96).left(60));
    broken.close();
    // The loader must pass on the player's ErrorRecord with number 481; returning a picture at all
    // fails the test.
    try {
        picture::LoadPicture(broken.fileName());
        QFAIL("a cut-off metafile loaded");
    } catch (const errors::ErrorRecord& error) {
        QCOMPARE(error.number, 481);
    }
}

// Q_OBJECT in a .cpp file needs the moc output included at the end of the same file.
QTEST_MAIN(TestWmfPlayer)
#include "test_wmf_player.moc"
