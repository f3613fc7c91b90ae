/*
 * Plays sample metafiles with wmf::Play and compares each picture with the wmf2gd rendering when
 * that tool can be found. Metafile builds plain or placeable metafiles in memory record by record;
 * Dib builds bitmap payloads; Ref builds colour words. PlayError turns a thrown ErrorRecord into
 * its number, or 0 on success. For each corpus row the test checks that the file plays and has the
 * expected size, and saves our picture as an artefact. It then renders the reference, and Mismatch
 * checks both directions against the row's tolerance.
 */
#include "platform/error_record.h"
#include "platform/picture_loader.h"
#include "platform/wmf_format.h"
#include "platform/wmf_player.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds small metafiles record by record.
class Metafile {
public:
    // The first field is the record length in 16-bit words: 3 for the 4-byte length and 2-byte
    // function, plus the parameters. An odd tail is padded to whole words. For example, two words
    // plus a 3-byte tail make 7 bytes, padded to 8, so the length is 3 + 4 = 7.
    Metafile& record(quint16 function, const QList<int>& words, const QByteArray& tail = {}) {
        QByteArray params;
        for (int word : words)
            Put16(params, quint16(word));
        params += tail;
        if (params.size() % 2)
            params += '\0';
        QByteArray rec;
        Put32(rec, quint32(3 + params.size() / 2));
        Put16(rec, function);
        records_ += rec + params;
        return *this;
    }
    // Appends the bytes exactly as given, with no length field and no padding.
    Metafile& raw(const QByteArray& bytes) {
        records_ += bytes;
        return *this;
    }
    // Sets the count written into the header's object field; it starts at 8.
    Metafile& objects(int count) {
        objects_ = count;
        return *this;
    }
    // A plain metafile: header, records, end-of-file record.
    QByteArray plain(bool withEnd = true) const {
        QByteArray body = records_;
        if (withEnd)
            body += QByteArray::fromHex("030000000000");
        QByteArray header;
        Put16(header, 1);
        Put16(header, 9);
        Put16(header, 0x0300);
        // The total size in 16-bit words is the 9-word header plus the body. With no records and
        // the end record (6 bytes), that gives 9 + 3 = 12.
        Put32(header, quint32(9 + body.size() / 2));
        Put16(header, quint16(objects_));
        Put32(header, 0);
        Put16(header, 0);
        return header + body;
    }
    // A placeable metafile with the given bounding box and units per inch.
    QByteArray placeable(QRect box, int inch, bool withEnd = true) const {
        QByteArray header;
        Put32(header, 0x9AC6CDD7u);
        Put16(header, 0);
        Put16(header, quint16(box.left()));
        Put16(header, quint16(box.top()));
        // Right and bottom are stored as left + width and top + height, so kBox gives 0, 0, 100,
        // 100.
        Put16(header, quint16(box.left() + box.width()));
        Put16(header, quint16(box.top() + box.height()));
        Put16(header, quint16(inch));
        Put32(header, 0);
        // The checksum XORs the ten 16-bit words written so far (20 bytes), from the key through
        // the reserved field.
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= quint16(uchar(header[i]) | uchar(header[i + 1]) << 8);
        Put16(header, sum);
        return header + plain(withEnd);
    }

    // Values are written little-endian, low byte first; Put32 writes the low half first.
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

// A 100 x 100 unit picture at 100 units an inch: 96 x 96 pixels.
const QRect kBox(0, 0, 100, 100);

// A bottom-up 24-bit DIB of w x h pixels: left half red, right half blue, top row green.
QByteArray Dib(int w, int h) {
    // A 40-byte header: size, width, positive height (which makes it bottom-up), one plane and 24
    // bits. The 24 zero bytes fill the remaining fields.
    QByteArray dib;
    Metafile::Put32(dib, 40);
    Metafile::Put32(dib, quint32(w));
    Metafile::Put32(dib, quint32(h));
    Metafile::Put16(dib, 1);
    Metafile::Put16(dib, 24);
    dib += QByteArray(24, '\0');
    // Each row is padded to a multiple of 4 bytes; for example, w = 5 gives 15 bytes, rounded up
    // to 16.
    const int stride = (w * 3 + 3) & ~3;
    for (int row = 0; row < h; ++row) {  // bottom row first
        QByteArray line;
        for (int x = 0; x < w; ++x) {
            // Because rows are stored bottom-up, the last row written (row h - 1) is the top row,
            // and that is the green one. Pixels are stored as blue, green, red.
            const QRgb c = row == h - 1 ? qRgb(0, 255, 0) : x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            line.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        line.resize(stride, '\0');
        dib += line;
    }
    return dib;
}

// The image is copied out only on success, so a failed play leaves *picture untouched. Default
// limits apply unless the caller passes some.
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

QString Corpus(const QString& relative) { return testsupport::CorpusDir() + QStringLiteral("/wmf/") + relative; }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so the failure shows up as a play
    // error rather than a crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Alpha is ignored; each of the three colour channels must lie within the tolerance on its own.
bool Near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The share of ours' pixels that differ from every reference pixel within one pixel of them by
// more than a quarter of the colour range, and the same the other way round; the larger of the two.
double Mismatch(const QImage& ours, const QImage& reference) {
    // A pixel counts as matched if any pixel in the 3x3 neighbourhood at the same place in the
    // other image is within 64 per channel, which allows one-pixel shifts. Running the check both
    // ways catches strokes that are missing as well as extra ones.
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
    return std::max(oneWay(ours, reference), oneWay(reference, ours));
}

// The reference rendering of libwmf's wmf2gd at size, laid on white; null when it cannot be had.
QImage Reference(const QString& path, QSize size, const QString& savedAs) {
    // Returns a null image if the tool is not on the PATH, runs longer than 60 s, exits non-zero,
    // or writes an unreadable file. The row's size is passed as the width and height limits.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("wmf2gd"));
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("--maxwidth=%1").arg(size.width()),
                         QStringLiteral("--maxheight=%1").arg(size.height()), QStringLiteral("--maxsize"),
                         QStringLiteral("-o"), savedAs, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QImage image(savedAs);
    if (image.isNull())
        return {};
    // The reference is drawn onto white, so transparent parts compare as white rather than as
    // their raw colour values.
    QImage onWhite(image.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, image);
    return onWhite;
}

}  // namespace

class TestWmfPlayer : public QObject {
    Q_OBJECT

private slots:
    void corpusAgainstReference_data();
    void corpusAgainstReference();
};

void TestWmfPlayer::corpusAgainstReference_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("tolerance");  // largest mismatch share allowed against wmf2gd; < 0: not compared
    // A tolerance below zero means the row only checks that the file plays and has the right size.
    // Symbol tables are allowed up to 20%, the others 5%.
    QTest::newRow("tractor") << "placeable_clipart_tractor.wmf" << QSize(133, 107) << 0.05;
    QTest::newRow("santa") << "placeable_clipart_santa.wmf" << QSize(181, 194) << 0.05;
    QTest::newRow("tiny shapes") << "placeable_tiny-shapes.wmf" << QSize(110, 110) << 0.05;
    QTest::newRow("polygons") << "placeable_polygons_empty-polygon-close.wmf" << QSize(1073, 304) << -1.0;
    QTest::newRow("table with text") << "placeable_table-with-text_poi60677.wmf" << QSize(1693, 1143) << 0.05;
    QTest::newRow("hello world bitmap") << "placeable_text-hello-world.wmf" << QSize(155, 96) << 0.05;
    QTest::newRow("symbol font text") << "placeable_symbol-font-text_poi64716.wmf" << QSize(445, 520) << -1.0;
    QTest::newRow("symbol tables") << "placeable_symbol-wingdings-font-tables.wmf" << QSize(567, 503) << 0.2;
    QTest::newRow("plain line drawing") << "non-placeable_line-drawing-with-text.wmf" << QSize(443, 182) << -1.0;
    QTest::newRow("plain ole icon") << "non-placeable_text-ole-icon-charset.wmf" << QSize(102, 67) << -1.0;
    QTest::newRow("all record types") << "edge/placeable_all-record-types_generated_libwmf-rejects.wmf"
                                      << QSize(1056, 816) << -1.0;
}

void TestWmfPlayer::corpusAgainstReference() {
    if (testsupport::CorpusDir().isEmpty())
        QSKIP("The image corpus (../shared/corpus) is not present on this machine");
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(double, tolerance);
    const QString path = Corpus(file);
    QImage ours;
    QCOMPARE(PlayError(ReadAll(path), &ours), 0);
    QCOMPARE(ours.size(), size);
    // Our picture is saved before the reference is fetched, so the artefact exists even when the
    // comparison fails or no reference can be made.
    const QString base = testsupport::ArtefactsDir() + QStringLiteral("/wmf_") + QFileInfo(file).completeBaseName();
    QVERIFY(ours.save(base + QStringLiteral(".ours.png")));
    const QImage reference = Reference(path, size, base + QStringLiteral(".wmf2gd.png"));
    // With no reference, the row passes on the play and size checks alone.
    if (reference.isNull()) {
        qInfo("no reference rendering");
        return;
    }
    QCOMPARE(reference.size(), size);
    const double mismatch = Mismatch(ours, reference);
    qInfo("%s: %.2f%% of the pixels differ from wmf2gd", qPrintable(file), mismatch * 100);
    if (tolerance >= 0)
        QVERIFY2(mismatch <= tolerance, qPrintable(QStringLiteral("%1% differ").arg(mismatch * 100)));
}

QTEST_MAIN(TestWmfPlayer)
#include "test_wmf_player.moc"
