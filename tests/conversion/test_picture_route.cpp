/*
 * Tests the picture route, which turns BMP, GIF, ICO and metafile sources into JPEGs. The BMP and
 * ICO fixtures are saved through QImage, the GIF comes from the test support and the metafile is
 * assembled here byte by byte. A run through the form's convert button must keep each picture's
 * size and, within JPEG loss, its centre colour. A truncated metafile must produce an error box
 * and no result, while the items after it still convert.
 */
#include "shell/form1.h"
#include "support/run_bench.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

// Writes the low byte first, so every value lands little-endian, the byte order the metafile
// reader expects.
void Put16(QByteArray& data, quint16 value) { data.append(char(value & 0xff)).append(char(value >> 8)); }
void Put32(QByteArray& data, quint32 value) {
    Put16(data, quint16(value));
    Put16(data, quint16(value >> 16));
}

// A placeable metafile of 64 x 48 pixels (at 96 units an inch) filled with one colour.
QByteArray FilledMetafile(QRgb colour) {
    QByteArray records;
    // A record's size is counted in 16-bit words and includes its own three-word head (a 32-bit
    // size plus the function word), so the four-word Rectangle record gets size 7.
    auto record = [&](quint16 function, const QList<quint16>& words) {
        Put32(records, quint32(3 + words.size()));
        Put16(records, function);
        for (quint16 word : words)
            Put16(records, word);
    };
    // Packs the colour with red in the low byte of the first word, green in its high byte and blue
    // in the second word; qRgb(240, 200, 0) gives low = 240 | 200 << 8 = 51440 and high = 0.
    const quint16 low = quint16(qRed(colour) | qGreen(colour) << 8), high = quint16(qBlue(colour));
    record(0x02FA, {5, 0, 0, 0, 0});        // CreatePenIndirect: null pen
    record(0x012D, {0});                    // SelectObject
    record(0x02FC, {0, low, high, 0});      // CreateBrushIndirect: solid
    record(0x012D, {1});
    // The coordinates run in reverse order, so 48 and 64 are the bottom and right edges, matching
    // the 64 x 48 frame of the header.
    record(0x041B, {48, 64, 0, 0});         // Rectangle
    record(0x0000, {});                     // end of file

    QByteArray data;
    Put32(data, 0x9AC6CDD7u);
    // These nine words give a bounding box from 0,0 to 64,48 at 96 units an inch, which is how the
    // reader arrives at 64 x 48 pixels.
    for (quint16 word : {0, 0, 0, 64, 48, 96, 0, 0, 0})
        Put16(data, word);
    for (quint16 word : {1, 9, 0x0300})
        Put16(data, word);
    // The file size is in words: the nine header words plus the record bytes halved.
    Put32(data, quint32(9 + records.size() / 2));
    Put16(data, 2);
    Put32(data, 0);
    Put16(data, 0);
    return data + records;
}

// Every result goes to "out" below the bench's work folder.
struct Bench : testsupport::RunBench {
    Bench() { form.Text1->setText(work.path() + QStringLiteral("/out")); }
    QString write(const QString& name, const QByteArray& bytes) const { return writeFile(in(name), bytes); }
    // qFatal aborts the whole test program, so a fixture that cannot be written never shows up as
    // a conversion failure.
    QString picture(const QString& name, QSize size, QRgb colour, const char* format) const {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        if (!image.save(in(name), format))
            qFatal("cannot write fixture %s", qPrintable(name));
        return in(name);
    }
};

// A tolerance of 12 per channel absorbs JPEG loss on a flat colour; alpha is ignored.
bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 12 && qAbs(qGreen(a) - qGreen(b)) <= 12 && qAbs(qBlue(a) - qBlue(b)) <= 12;
}

}  // namespace

class TestPictureRoute : public QObject {
    Q_OBJECT

private slots:
    void fourFormatsGiveFourJpegs() {
        Bench bench;
        bench.add(bench.picture(QStringLiteral("a.bmp"), {40, 30}, qRgb(200, 30, 30), "BMP"));
        bench.add(bench.write(QStringLiteral("b.gif"), testsupport::SolidGif({24, 20}, qRgb(0, 0, 255))));
        bench.add(bench.picture(QStringLiteral("c.ico"), {32, 32}, qRgb(0, 160, 0), "ICO"));
        bench.add(bench.write(QStringLiteral("d.wmf"), FilledMetafile(qRgb(240, 200, 0))));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(QDir(bench.out(QString())).entryList(QDir::Files),
                 (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        const QList<QPair<QString, QPair<QSize, QRgb>>> expected{
            {"a.jpg", {{40, 30}, qRgb(200, 30, 30)}},
            {"b.jpg", {{24, 20}, qRgb(0, 0, 255)}},
            {"c.jpg", {{32, 32}, qRgb(0, 160, 0)}},
            {"d.jpg", {{64, 48}, qRgb(240, 200, 0)}},
        };
        // Only the centre pixel is compared, which keeps the check clear of any blurring at the
        // edges.
        for (const auto& [name, shape] : expected) {
            const QImage written = QImageReader(bench.out(name)).read();
            QCOMPARE(written.size(), shape.first);
            const QRgb centre = written.pixel(written.width() / 2, written.height() / 2);
            QVERIFY2(Near(centre, shape.second), qPrintable(name));
        }
        // Creator keeps the picture the route loaded last: the metafile's.
        QCOMPARE(bench.form.CreatorPicture.size(), QSize(64, 48));
    }

    // Ten bytes cut from the end make the metafile invalid; the BMP listed after it proves that
    // the run goes on.
    void brokenMetafileIsReportedAndSkipped() {
        Bench bench;
        const QByteArray whole = FilledMetafile(qRgb(240, 200, 0));
        bench.add(bench.write(QStringLiteral("cut.wmf"), whole.left(whole.size() - 10)));
        bench.add(bench.picture(QStringLiteral("after.bmp"), {8, 8}, qRgb(10, 10, 10), "BMP"));

        bench.form.PushButton2_Click();

        QCOMPARE(bench.boxTexts(),
                 (QStringList{QStringLiteral("Invalid picture\r\nin Jorvane2021/08/31.Form1.PushButton2_Click at "
                                             "line 370\r\rPlease email screenshot of this message to "
                                             "support@pictavor.org"),
                              QStringLiteral("Done.")}));
        // The cut metafile leaves no JPEG behind.
        QCOMPARE(QDir(bench.out(QString())).entryList(QDir::Files), QStringList{"after.jpg"});
    }
};

QTEST_MAIN(TestPictureRoute)
#include "test_picture_route.moc"
