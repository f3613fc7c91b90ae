// Bad input and failed writes: a clear one-line error naming the file, a non-zero exit, no
// output file, no temporary file left behind, and an older JPEG of that name untouched.

#include "support/picture_support.h"
#include "tool.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

namespace {

// Encodes the shared test picture as a complete, valid PNG in memory. The rows below cut or flip
// this file, so it must decode cleanly before any damage.
QByteArray PngFile(int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    testsupport::MakeTestPicture(width, height).save(&buffer, "PNG");
    return bytes;
}

// Builds one PNG chunk: the body length, then type and body, then a CRC-32 over type and body
// only. An empty IEND chunk comes out as 12 bytes: length 0, "IEND", and its CRC.
QByteArray Chunk(const char* type, const QByteArray& body) {
    QByteArray chunk;
    chunk.resize(4);
    // The length field counts only the body, big-endian, never the type or the CRC.
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + body;
    chunk += typed;
    QByteArray crc(4, '\0');
    // The CRC starts from a zero seed and covers `typed`, so the type bytes are checksummed but
    // the length is not.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                          crc.data());
    return chunk + crc;
}

// A PNG whose header claims width x height RGB pixels, with `idat` as its only image data.
QByteArray PngClaiming(quint32 width, quint32 height, const QByteArray& idat) {
    // IHDR is always 13 bytes. Bytes 10 to 12 (compression, filter and interlace) stay zero, which
    // means the defaults.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    // Nothing checks `idat` against the claimed size. A real decoder has to notice on its own that
    // the data falls short or runs on.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", {});
}

// A zlib stream of `rows` rows of `rowBytes` zero bytes each (filter byte included): a bomb.
QByteArray ZeroRows(quint64 rows, quint64 rowBytes) {
    // Deflates `rows * rowBytes` zero bytes at the highest level, feeding input in 1 MiB slices
    // and draining output in 64 KiB pieces. The output stays small while the inflated size is
    // huge.
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    quint64 left = rows * rowBytes;
    while (true) {
        // For 64 rows of 180001 bytes (11,520,064 bytes), this gives ten full 1,048,576-byte
        // slices and a last one of 1,034,304 bytes.
        const uInt now = uInt(qMin<quint64>(left, quint64(zeros.size())));
        left -= now;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = now;
        // Z_FINISH is asked for only with the last slice. With a zero total, the very first pass
        // finishes an empty stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            rc = deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        // Under Z_FINISH, deflate reports Z_STREAM_END only once everything is flushed. Until then
        // the outer loop repeats with no new input and Z_FINISH again.
        if (flush == Z_FINISH && rc == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// A little-endian TIFF header with one directory: width x height 8-bit RGB, one strip at 8.
QByteArray TiffClaiming(quint32 width, quint32 height) {
    // The header is "II" (little-endian), magic 42, and first-directory offset 16. Bytes 8 to 15
    // hold eight 0x55 bytes, which are the one strip's only data.
    QByteArray data("II*\0", 4);
    data.append(QByteArray(4, '\0'));
    qToLittleEndian<quint32>(16, data.data() + 4);
    data.append(QByteArray(8, '\x55'));
    struct Entry { quint16 tag, type; quint32 count, value; };
    // Type 3 is SHORT and type 4 is LONG. The strip is declared at offset 8 and 8 bytes long, with
    // rows-per-strip equal to the height. However large the claim, only 8 pixel bytes exist.
    const Entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 2},
        {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 4, 1, height}, {279, 4, 1, 8},
    };
    // The directory is a 2-byte entry count, 12 bytes per entry and a zero 4-byte next-directory
    // offset: 2 + 9 × 12 + 4 = 114 bytes. The whole file is 130 bytes.
    QByteArray ifd(2 + sizeof entries / sizeof entries[0] * 12 + 4, '\0');
    qToLittleEndian<quint16>(quint16(sizeof entries / sizeof entries[0]), ifd.data());
    char* p = ifd.data() + 2;
    for (const Entry& e : entries) {
        qToLittleEndian<quint16>(e.tag, p);
        qToLittleEndian<quint16>(e.type, p + 2);
        qToLittleEndian<quint32>(e.count, p + 4);
        // A SHORT value sits in the first two bytes of the 4-byte value field, and the rest stays
        // zero.
        if (e.type == 3)
            qToLittleEndian<quint16>(quint16(e.value), p + 8);
        else
            qToLittleEndian<quint32>(e.value, p + 8);
        p += 12;
    }
    return data + ifd;
}

// A failing QVERIFY or QCOMPARE here returns only from this helper. The failure is still recorded
// against the running test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An unopenable or missing file reads as an empty array, so it never compares equal to kOlderJpeg.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These bytes are not a real JPEG. They only need to come back byte for byte to prove that the
// file of that name was left alone.
const QByteArray kOlderJpeg("older JPEG that must survive");

}  // namespace

class Failures : public QObject {
    Q_OBJECT

private slots:
    // Each row is written under a .png name whatever its real format, so the tool has to judge by
    // content and not by suffix.
    void badInput_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray png = PngFile(120, 80);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just some words, not a picture\n");
        // Twenty bytes: the 8-byte signature and only part of the IHDR chunk.
        QTest::newRow("png cut in the header") << png.left(20);
        QTest::newRow("png cut in the data") << png.left(png.size() / 2);
        QByteArray flipped = png;
        // XOR with 0x5A changes one byte in the middle of the file, damaging either compressed
        // data or a chunk's CRC.
        flipped[png.size() / 2] = char(flipped[png.size() / 2] ^ 0x5A);
        QTest::newRow("png damaged data") << flipped;
        // 10^6 × 10^6 RGB would be 3 × 10^12 pixel bytes, backed by 40 bytes of data.
        QTest::newRow("png 10^6 x 10^6 in 100 bytes") << PngClaiming(1000000, 1000000, QByteArray(40, 'x'));
        // Each 60000-pixel RGB row is 60000 × 3 + 1 = 180001 bytes with its filter byte. Only 64
        // of the 60000 rows are present, though they inflate to about 11.5 MB.
        QTest::newRow("png 60000 x 60000 bomb") << PngClaiming(60000, 60000, ZeroRows(64, 60000 * 3 + 1));
        QTest::newRow("png 12000 x 12000 in 100 bytes") << PngClaiming(12000, 12000, QByteArray(40, 'x'));
        QTest::newRow("tiff 10^6 x 10^6") << TiffClaiming(1000000, 1000000);
        QTest::newRow("tiff 30000 x 30000 in 200 bytes") << TiffClaiming(30000, 30000);
        QTest::newRow("tiff 2000 x 2000 data missing") << TiffClaiming(2000, 2000);
        // Only the 8-byte header, whose directory offset 8 points at the end of the file.
        QTest::newRow("tiff header only") << QByteArray("II*\0\x08\0\0\0", 8);
        QTest::newRow("jpeg content") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + QByteArray(200, '\0');
        // Found by fuzzing: LibRaw itself aborts on this file's camera model text.
        QFile crasher(QStringLiteral(PICTAVOR_CONVERTER_FIXTURES "/libraw-aborts-on-model-name.orf"));
        QVERIFY(crasher.open(QIODevice::ReadOnly));
        QTest::newRow("raw decoder dies") << crasher.readAll();
        // A big-endian TIFF header whose directory at offset 8 starts with a zero entry count.
        QTest::newRow("raw-like tiff without data") << QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(120, '\0');
    }
    // An older "bad input.jpg" is planted first. Failure must leave it as it was, print exactly
    // one error line carrying the input name with its space, and leave no new file behind.
    void badInput() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString input = dir.filePath("bad input.png");
        Write(input, content);
        Write(dir.filePath("bad input.jpg"), kOlderJpeg);

        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", input});
        QCOMPARE(result.exitCode, 1);
        // One newline means exactly one line on standard error.
        QCOMPARE(result.stdErr.count('\n'), 1);
        QVERIFY2(result.stdErr.contains("bad input.png"), result.stdErr.constData());
        QCOMPARE(Read(dir.filePath("bad input.jpg")), kOlderJpeg);
        QCOMPARE(tool::Others(dir.path(), {"bad input.png", "bad input.jpg"}), QStringList());
    }

    // A fault found after the last row (here: in the chunks that follow the image data, which
    // take the decoder a while to walk) still counts, whichever thread gets there first.
    void faultAfterTheLastRow() {
        QTemporaryDir dir;
        QByteArray png = PngFile(64, 64);
        // The last 12 bytes are the IEND chunk: zero length, type, and CRC.
        png.chop(12);  // IEND
        // A lowercase first letter marks "zzZz" as ancillary, so a decoder may skip it but must
        // still walk it. 3000 chunks of 1012 bytes add 3,036,000 bytes after the pixels.
        for (int i = 0; i < 3000; ++i)
            png += Chunk("zzZz", QByteArray(1000, 'x'));
        QByteArray end = Chunk("IEND", {});
        // Flipping the lowest bit of IEND's CRC makes the file's only checksum fault sit past
        // every pixel row.
        end[end.size() - 1] = char(end[end.size() - 1] ^ 0x01);
        const QString input = dir.filePath("late fault.png");
        Write(input, png + end);
        // Five runs give a race between threads several chances to show up. Each run must still
        // fail with the checksum message and leave nothing.
        for (int run = 0; run < 5; ++run) {
            const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", input});
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.stdErr.contains("checksum"), result.stdErr.constData());
            QCOMPARE(tool::Others(dir.path(), {"late fault.png"}), QStringList());
        }
    }

    // A codec that reports damage and goes on with made-up rows: the file is refused with the
    // codec's own message, not written as a picture.
    void damagedTiffDataIsRefused() {
        if (!tool::HaveImageMagick())
            QSKIP("ImageMagick's convert is not installed");
        QTemporaryDir dir;
        const QString fax = dir.filePath("fax.tif");
        // A 300 × 200 bilevel picture with shapes, Group 4 coded, so its coded rows are not all
        // alike.
        QVERIFY(tool::Magick({"-size", "300x200", "xc:white", "-fill", "black", "-draw", "rectangle 20,20 280,60",
                              "-draw", "circle 150,130 150,180", "-monochrome", "-compress", "Group4", fax}));
        QByteArray bytes = Read(fax);
        QVERIFY(bytes.size() > 100);
        // XOR with 0xA5 over bytes 30 to 59 corrupts the coded data without touching the 8-byte
        // header.
        for (int i = 30; i < 60; ++i)  // the coded rows follow the 8-byte header
            bytes[i] = char(bytes[i] ^ 0xA5);
        Write(fax, bytes);

        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", fax});
        QCOMPARE(result.exitCode, 1);
        // "Bad code word" is the codec's own wording, which the tool must pass on in its error.
        QVERIFY2(result.stdErr.contains("Bad code word"), result.stdErr.constData());
        QCOMPARE(tool::Others(dir.path(), {"fax.tif"}), QStringList());
    }

    void missingInputAndFolders() {
        QTemporaryDir dir;
        // A path that does not exist must fail and must not create anything in the folder.
        tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", dir.filePath("absent.png")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.stdErr.contains("absent.png"));
        QCOMPARE(tool::Others(dir.path(), {}), QStringList());

        // A directory named like a picture must fail as well.
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        result = tool::Run({"-q", "85", "-out", "jpeg", dir.filePath("folder.png")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(tool::Others(dir.path(), {}), QStringList());
    }

    // An input whose name already ends in .jpg would be its own output: refused, never replaced.
    void neverReplacesItsInput() {
        QTemporaryDir dir;
        const QByteArray png = PngFile(30, 20);
        // PNG bytes under a .jpg name: the output name would be the input's own name.
        Write(dir.filePath("picture.jpg"), png);
        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", dir.filePath("picture.jpg")});
        QCOMPARE(result.exitCode, 1);
        // Byte-for-byte equality proves the input was neither replaced nor truncated.
        QCOMPARE(Read(dir.filePath("picture.jpg")), png);
    }

    void replacesOlderJpegOnSuccess() {
        QTemporaryDir dir;
        Write(dir.filePath("in.png"), PngFile(30, 20));
        Write(dir.filePath("in.jpg"), kOlderJpeg);
        // This is the counterpart of the failure cases. On success the older file is replaced by a
        // valid JPEG, and no temporary file stays.
        QCOMPARE(tool::Run({"-q", "85", "-out", "jpeg", dir.filePath("in.png")}).exitCode, 0);
        QVERIFY(tool::ReadJpeg(dir.filePath("in.jpg")).valid);
        QCOMPARE(tool::Others(dir.path(), {"in.png", "in.jpg"}), QStringList());
    }

    // A write that fails part-way (here: a file size limit, as on a full disk).
    void failedWriteKeepsOlderFile() {
        QTemporaryDir dir;
        Write(dir.filePath("big.png"), PngFile(1200, 900));
        Write(dir.filePath("big.jpg"), kOlderJpeg);
        // The lambda sets a 20000-byte file size limit and ignores SIGXFSZ for this run. A write
        // past the limit then fails with an error rather than the signal ending the process.
        // Quality 100 on 1200 × 900 pixels makes an output that outgrows the limit.
        const tool::Result result = tool::Run({"-q", "100", "-out", "jpeg", dir.filePath("big.png")}, [] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{20000, 20000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.stdErr.contains("big.png"), result.stdErr.constData());
        QCOMPARE(Read(dir.filePath("big.jpg")), kOlderJpeg);
        QCOMPARE(tool::Others(dir.path(), {"big.png", "big.jpg"}), QStringList());
    }

    void unwritableFolder() {
        // A process with effective user 0 ignores the folder's permissions, so the write would
        // succeed.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        Write(dir.filePath("in.png"), PngFile(30, 20));
        // Read and search only: existing files can be read, but nothing can be created in the
        // folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const tool::Result result = tool::Run({"-q", "85", "-out", "jpeg", dir.filePath("in.png")});
        // Permissions are restored before any check. A failing QCOMPARE returns at once, and
        // QTemporaryDir must still be able to remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(tool::Others(dir.path(), {"in.png"}), QStringList());
    }

    // A conversion ended by a termination signal leaves neither a partial JPEG nor its
    // temporary file, and the older file stays.
    void terminatedMidWay() {
        QTemporaryDir dir;
        // A 5000 × 4000 input keeps the conversion running long enough to catch it part-way.
        Write(dir.filePath("large.png"), PngFile(5000, 4000));
        Write(dir.filePath("large.jpg"), kOlderJpeg);
        QProcess process;
        process.start(tool::Path(), {"-q", "95", "-out", "jpeg", dir.filePath("large.png")});
        QVERIFY(process.waitForStarted());
        // Wait until the temporary file exists, then stop the tool.
        bool seen = false;
        // Polls up to 20000 times, sleeping 100 µs between tries (about 2 s of sleep), until any
        // file besides the two known ones appears.
        for (int i = 0; i < 20000 && !seen && process.state() == QProcess::Running; ++i) {
            seen = !tool::Others(dir.path(), {"large.png", "large.jpg"}).isEmpty();
            if (!seen)
                QThread::usleep(100);
        }
        // The test skips rather than fails when the tool had already finished or no temporary file
        // was seen.
        if (!seen || process.state() != QProcess::Running)
            QSKIP("the conversion ended before it could be interrupted");
        // On Unix, terminate() sends SIGTERM, which the tool may handle.
        process.terminate();
        QVERIFY(process.waitForFinished());
        // Either the signal ended the process or its handler exited non-zero. Both count as a
        // failed conversion.
        QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
        QCOMPARE(Read(dir.filePath("large.jpg")), kOlderJpeg);
        QCOMPARE(tool::Others(dir.path(), {"large.png", "large.jpg"}), QStringList());
    }
};

// A main without a GUI application is enough: the tests only encode images in memory and run
// processes.
QTEST_GUILESS_MAIN(Failures)
#include "test_failures.moc"
