// What a source says about its picture goes into the JPEG as one EXIF APP1 segment: generated
// TIFF, PNG (eXIf, Creation Time) and raw (DNG) sources and the real NEF, read back with libexif
// (and exiftool where it is installed). Only tags that still hold go along, the metadata changes
// no byte of the JPEG but its APP1 segment, and damaged or oversized metadata never stops a
// conversion and is reported only with --verbose.

#include "exif_fixtures.h"
#include "tool.h"

#include <QColorSpace>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace exiffixtures;

namespace {

// Data rows carry these values as int columns and cast them back in the test.
enum class Source { Tiff, TiffSecondPage, PngExif, PngExifAfterData, PngExifAfterLargeData, PngText, PngItxt, Dng, CorpusNef };
enum class Damage { Noise, Checksum, PastItsEnd, Huge, NoDate, DamagedTags, TiffPointer };

// This path is joined to testsupport::CorpusDir(). The row that uses it is skipped when that
// directory is empty.
const QString kCorpusNef = QStringLiteral("/nef/nikon-d1_12bit-uncompressed_bigendian_2012x1324_decodable.nef");

// Every generated source is drawn from this same picture, so a source and its plain twin differ
// only in metadata.
QImage Picture() { return testsupport::MakeTestPicture(97, 61); }

// Noise does not compress: its PNG is a few MB, so chunks after its image data lie far from the
// first IDAT chunk.
QImage Noise() {
    // A fixed seed makes every call return the same pixels. MakeSource calls this twice and relies
    // on the two images being identical.
    QImage image(1200, 800, QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            // Only the top 8 bits are kept, since the low bits of a linear congruential generator
            // repeat with short periods.
            line[x] = uchar(state >> 24);
        }
    }
    return image;
}

// The 14-byte keyword includes its NUL separator. iTXt then needs a compression flag and method
// (both 0), the language "en" with its NUL, and an empty translated keyword with its NUL: the six
// bytes before the text.
QByteArray CreationTime(const QByteArray& type, const QByteArray& text) {
    const QByteArray keyword("Creation Time\0", 14);
    return Chunk(type, type == "iTXt" ? keyword + QByteArray("\0\0en\0\0", 6) + text : keyword + text);
}

// Writes the source at `path` and, at `plain`, the same pixels without the metadata.
bool MakeSource(Source source, const QString& path, const QString& plain) {
    const QImage picture = Picture();
    switch (source) {
    case Source::Tiff:
        return WriteTiff(path, picture, 6, TiffMetadata::Camera) && WriteTiff(plain, picture, 6, TiffMetadata::None);
    case Source::TiffSecondPage:
        // This pair differs from the Tiff case only by the extra arguments. carried() reads it
        // with -page 2.
        return WriteTiff(path, picture, 6, TiffMetadata::Camera, {}, 1) &&
               WriteTiff(plain, picture, 6, TiffMetadata::None, {}, 1);
    case Source::PngExif:
        return WritePng(path, picture, Chunk("eXIf", CameraBlock())) && WritePng(plain, picture, {});
    case Source::PngExifAfterData:
        // Here the eXIf chunk goes in the second chunk argument, the case its data row names as
        // coming after the image data.
        return WritePng(path, picture, {}, Chunk("eXIf", CameraBlock())) && WritePng(plain, picture, {});
    case Source::PngExifAfterLargeData:
        return WritePng(path, Noise(), {}, Chunk("eXIf", CameraBlock())) && WritePng(plain, Noise(), {});
    case Source::PngText:
        return WritePng(path, picture, CreationTime("tEXt", "Thu, 06 May 2021 07:08:09 GMT")) &&
               WritePng(plain, picture, {});
    case Source::PngItxt:
        return WritePng(path, picture, {}, CreationTime("iTXt", "2021-05-06T07:08:09+02:00")) &&
               WritePng(plain, picture, {});
    case Source::Dng:
        return WriteDng(path, true) && WriteDng(plain, false);
    case Source::CorpusNef:
        break;
    }
    return false;
}

// An EXIF block whose Make holds but whose date and exposure have the wrong form.
QByteArray DamagedTagsBlock() {
    ExifPtr exif = NewBlock(EXIF_BYTE_ORDER_INTEL);
    PutText(exif.get(), EXIF_IFD_0, EXIF_TAG_MAKE, kMake.toLatin1());
    PutText(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2021-05-06 07:08:09");
    PutText(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, "1/250");
    return Saved(exif.get());
}

// Every case except TiffPointer puts one damaged chunk into an otherwise normal PNG. TiffPointer
// writes TIFF files instead. Each case also writes the plain twin.
bool MakeDamaged(Damage damage, const QString& path, const QString& plain) {
    const QImage picture = Picture();
    QByteArray chunk;
    switch (damage) {
    case Damage::Noise: {
        QByteArray noise(3000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        chunk = Chunk("eXIf", noise);
        break;
    }
    case Damage::Checksum:
        chunk = Chunk("eXIf", CameraBlock(), true);
        break;
    case Damage::PastItsEnd:
        // A big-endian TIFF header whose first-directory offset points well past the 72 bytes that
        // follow.
        chunk = Chunk("eXIf", QByteArray("MM\0\x2a\x7f\xff\xff\x00", 8) + QByteArray(64, '\0'));
        break;
    case Damage::Huge:
        // 9 << 20 adds 9 MiB of zeros, which no single JPEG segment can hold.
        chunk = Chunk("eXIf", CameraBlock() + QByteArray(9 << 20, '\0'));
        break;
    case Damage::NoDate:
        chunk = CreationTime("tEXt", "the day before yesterday");
        break;
    case Damage::DamagedTags:
        chunk = Chunk("eXIf", DamagedTagsBlock());
        break;
    case Damage::TiffPointer:
        return WriteTiff(path, picture, 1, TiffMetadata::BrokenExifPointer) &&
               WriteTiff(plain, picture, 1, TiffMetadata::None);
    }
    return WritePng(path, picture, chunk) && WritePng(plain, picture, {});
}

// The tool runs in a time zone far from UTC: a capture time must come out as the file says it.
tool::Result Convert(const QString& input, const QString& output, const QStringList& more = {}) {
    // Extra options come before the input. The POSIX TZ "NPT-05:45" means 5 h 45 min east of UTC,
    // so a time wrongly turned into local time would move; 07:08:09 GMT would read 12:53:09.
    return tool::Run(more + QStringList{"-q", "90", "-out", "jpeg", "-o", output, input},
                     [] { setenv("TZ", "NPT-05:45", 1); });
}

bool HaveExiftool() { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }

// exiftool's reading of the JPEG, as numbers.
QJsonObject Exiftool(const QString& path) {
    // -j gives JSON, -n gives raw numbers, and -EXIF:all limits output to EXIF tags. Error and
    // Warning are requested so that any complaint shows up as a key.
    QProcess process;
    process.start(QStringLiteral("exiftool"), {"-j", "-n", "-EXIF:all", "-Error", "-Warning", path});
    // On a 60 s timeout the object comes back empty, so the comparisons fail instead of the test
    // hanging.
    if (!process.waitForFinished(60000))
        return {};
    // exiftool prints an array with one object per file, and only one file is given.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array().at(0).toObject();
}

}  // namespace

class Metadata : public QObject {
    Q_OBJECT

private slots:
    // Rows backed only by a PNG text chunk expect the date alone, with empty camera fields and no
    // latitude. The NEF row uses that file's own values.
    void carried_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("exposure");
        QTest::addColumn<QString>("latitude");
        QTest::newRow("tiff: first directory, EXIF and GPS directories") << int(Source::Tiff) << kDate << kMake << kModel << kExposure << QString("-33.8599");
        QTest::newRow("tiff: the second page's own directories (-page 2)") << int(Source::TiffSecondPage) << kDate << kMake << kModel << kExposure << QString("-33.8599");
        QTest::newRow("png: eXIf chunk") << int(Source::PngExif) << kDate << kMake << kModel << kExposure << QString("48.1234");
        QTest::newRow("png: eXIf chunk after the image data") << int(Source::PngExifAfterData) << kDate << kMake << kModel << kExposure << QString("48.1234");
        QTest::newRow("png: eXIf chunk after 2 MB of image data") << int(Source::PngExifAfterLargeData) << kDate << kMake << kModel << kExposure << QString("48.1234");
        QTest::newRow("png: tEXt Creation Time") << int(Source::PngText) << kDate << "" << "" << "" << QString();
        QTest::newRow("png: iTXt Creation Time") << int(Source::PngItxt) << kDate << "" << "" << "" << QString();
        QTest::newRow("raw: DNG laid out like a camera's file") << int(Source::Dng) << kDate << kMake << kModel << kExposure << QString("-33.8599");
        QTest::newRow("raw: the real NEF") << int(Source::CorpusNef) << "2000:11:19 13:01:50" << "NIKON CORPORATION"
                                           << "NIKON D1" << "1/250" << QString();
    }
    void carried() {
        QFETCH(int, source);
        QFETCH(QString, date);
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QString, exposure);
        QFETCH(QString, latitude);
        QTemporaryDir dir;
        // The suffix follows the source format. The NEF row's input path is replaced by the corpus
        // file further down.
        const bool tiff = source == int(Source::Tiff) || source == int(Source::TiffSecondPage);
        const QString suffix = tiff ? ".tif" : source == int(Source::Dng) ? ".dng" : ".png";
        const QStringList page = source == int(Source::TiffSecondPage) ? QStringList{"-page", "2"} : QStringList{};
        QString input = dir.filePath("in" + suffix);
        const QString plain = dir.filePath("plain" + suffix);
        if (source == int(Source::CorpusNef)) {
            if (testsupport::CorpusDir().isEmpty())
                QSKIP("the real-file corpus (../shared/corpus) is not there");
            input = testsupport::CorpusDir() + kCorpusNef;
        } else {
            QVERIFY(MakeSource(Source(source), input, plain));
        }
        const QString output = dir.filePath("out.jpg");
        const tool::Result result = Convert(input, output, page);
        QCOMPARE(result.exitCode, 0);
        // A clean source must convert without a single line on standard error.
        QCOMPARE(result.stdErr, QByteArray());

        const tool::JpegInfo info = tool::ReadJpeg(output);
        QVERIFY(info.valid);
        // All carried tags must land in one APP1 segment.
        QCOMPARE(info.exifSegments, 1);
        const Said said = ReadExif(info.exif);
        QCOMPARE(said.dateOriginal, date);
        // Both date tags must hold the source's capture time, even when the source gave only a
        // Creation Time text.
        QCOMPARE(said.dateTime, date);
        QCOMPARE(said.make, make);
        QCOMPARE(said.model, model);
        QCOMPARE(said.exposure, exposure);
        QCOMPARE(said.latitude, latitude);
        // The orientation tag must read 1 whatever the source said.
        QCOMPARE(said.orientation, 1);
        // The dimension tags must match the JPEG's real size, not the source's stored size.
        QCOMPARE(int(said.pixelWidth), info.width);
        QCOMPARE(int(said.pixelHeight), info.height);
        // Nothing about the stored source: no thumbnail, maker note, resolution, strips or
        // subject position.
        QVERIFY(!said.thumbnail);
        // Tags are matched by prefix, so entries such as "1/" and "Interoperability/" rule out
        // whole directories.
        for (const QString& tag : said.tags)
            for (const QString gone : {"1/", "Interoperability/", "0/XResolution", "0/ImageWidth", "0/StripOffsets",
                                       "EXIF/MakerNote", "EXIF/SubjectArea"})
                QVERIFY2(!tag.startsWith(gone), qPrintable(tag));

        if (HaveExiftool()) {
            const QJsonObject read = Exiftool(output);
            QCOMPARE(read.value("DateTimeOriginal").toString(), date);
            QCOMPARE(read.value("Make").toString(), make);
            QCOMPARE(read.value("Orientation").toInt(), 1);
            // Any Error or Warning key means exiftool found the segment faulty.
            QVERIFY2(!read.contains("Error") && !read.contains("Warning"),
                     qPrintable(read.value("Error").toString() + read.value("Warning").toString()));
            if (source == int(Source::CorpusNef))  // LibRaw knows the lens from the maker note
                QCOMPARE(read.value("LensInfo").toString(), QString("20 20 2.8 2.8"));
        }
        // The corpus file has no twin without metadata, so the byte comparison below is left out.
        if (source == int(Source::CorpusNef))
            return;
        // The same pixels without metadata give the same JPEG but for the APP1 segment.
        const QString plainOutput = dir.filePath("plain.jpg");
        QCOMPARE(Convert(plain, plainOutput, page).exitCode, 0);
        // Metadata may change only the APP1 segment; every other byte, pixels included, must
        // match.
        QCOMPARE(tool::WithoutApp1(output), tool::WithoutApp1(plainOutput));
        if (source != int(Source::Dng))  // a raw file always names its camera
            QCOMPARE(tool::ReadJpeg(plainOutput).exifSegments, 0);
    }

    void damaged_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("keepsMake");
        QTest::newRow("png: eXIf of noise") << int(Damage::Noise) << false;
        QTest::newRow("png: eXIf with a wrong checksum") << int(Damage::Checksum) << false;
        QTest::newRow("png: eXIf whose directory lies past its end") << int(Damage::PastItsEnd) << false;
        QTest::newRow("png: eXIf of 9 MB") << int(Damage::Huge) << false;
        QTest::newRow("png: Creation Time that is no date") << int(Damage::NoDate) << false;
        QTest::newRow("png: eXIf with a date and an exposure of the wrong form") << int(Damage::DamagedTags) << true;
        QTest::newRow("tiff: EXIF directory pointer past the end of the file") << int(Damage::TiffPointer) << true;
    }
    void damaged() {
        QFETCH(int, damage);
        QFETCH(bool, keepsMake);
        QTemporaryDir dir;
        const QString suffix = damage == int(Damage::TiffPointer) ? ".tif" : ".png";
        const QString input = dir.filePath("in" + suffix), plain = dir.filePath("plain" + suffix);
        QVERIFY(MakeDamaged(Damage(damage), input, plain));

        // Damaged metadata is reported only with --verbose: a plain run must stay silent and
        // succeed.
        const tool::Result quiet = Convert(input, dir.filePath("out.jpg"));
        QCOMPARE(quiet.exitCode, 0);
        QCOMPARE(quiet.stdErr, QByteArray());
        QCOMPARE(Convert(plain, dir.filePath("plain.jpg")).exitCode, 0);
        // Equal bytes outside APP1 show that the damage changed nothing about the pixels.
        QCOMPARE(tool::WithoutApp1(dir.filePath("out.jpg")), tool::WithoutApp1(dir.filePath("plain.jpg")));
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath("out.jpg"));
        // Only the two rows whose Make stays readable may keep an EXIF segment.
        QCOMPARE(info.exifSegments, keepsMake ? 1 : 0);
        const Said said = ReadExif(info.exif);
        QCOMPARE(said.make, keepsMake ? kMake : QString());
        // No row's date survives, being missing, unparsable or behind the broken pointer.
        QCOMPARE(said.dateOriginal, QString());
        QVERIFY(!said.tags.contains("EXIF/ExposureTime"));

        // Each verbose line must carry the program name and the input path, as the error lines do.
        const tool::Result verbose = Convert(input, dir.filePath("verbose.jpg"), {"--verbose"});
        QCOMPARE(verbose.exitCode, 0);
        QVERIFY(!verbose.stdErr.isEmpty());
        for (const QByteArray& line : verbose.stdErr.trimmed().split('\n'))
            QVERIFY2(line.startsWith("pictavor-converter: " + QFile::encodeName(input) + ": "), line.constData());
        // --verbose changes only what is reported, never the EXIF that is written.
        QCOMPARE(tool::ReadJpeg(dir.filePath("verbose.jpg")).exif, info.exif);
    }

    // More text than one segment holds: the free texts go first, the largest first, and what
    // says when and with what stays.
    void oversizeTrimmed() {
        QTemporaryDir dir;
        const QString input = dir.filePath("in.tif");
        // 40000 + 30000 text bytes are more than the 65533 one segment holds. Dropping the larger
        // ImageDescription leaves Software's 30000 bytes and the camera tags, which fit.
        QVERIFY(WriteTiff(input, Picture(), 1, TiffMetadata::Camera,
                          {{TIFFTAG_IMAGEDESCRIPTION, QByteArray(40000, 'd')}, {TIFFTAG_SOFTWARE, QByteArray(30000, 's')}}));
        const tool::Result result = Convert(input, dir.filePath("out.jpg"), {"--verbose"});
        QCOMPARE(result.exitCode, 0);
        // With --verbose, the tag that was left out is named.
        QVERIFY2(result.stdErr.contains("ImageDescription"), result.stdErr.constData());
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath("out.jpg"));
        QCOMPARE(info.exifSegments, 1);
        // The 16-bit segment length counts its own 2 bytes, so 65535 − 2 = 65533 is the most an
        // APP1 payload can hold.
        QVERIFY(info.exif.size() <= 65533);
        const Said said = ReadExif(info.exif);
        QCOMPARE(said.description, QString());
        QCOMPARE(said.software, QString(30000, 's'));
        QCOMPARE(said.dateOriginal, kDate);
        QCOMPARE(said.make, kMake);
        QCOMPARE(said.exposure, kExposure);
    }

    // The source's ColorSpace tag goes along only where no colour profile speaks for the pixels.
    void colourSpaceFollowsProfile_data() {
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<int>("colourSpace");
        QTest::newRow("no profile: the tag holds") << false << 1;
        QTest::newRow("Adobe RGB profile: the tag is left out") << true << 0;
    }
    void colourSpaceFollowsProfile() {
        QFETCH(bool, withProfile);
        QFETCH(int, colourSpace);
        QTemporaryDir dir;
        QImage picture = Picture();
        if (withProfile)
            picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        ExifPtr exif = NewBlock();
        PutText(exif.get(), EXIF_IFD_0, EXIF_TAG_MAKE, kMake.toLatin1());
        // A ColorSpace value of 1 declares sRGB.
        PutShort(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, 1);
        QVERIFY(WritePng(dir.filePath("in.png"), picture, Chunk("eXIf", Saved(exif.get()))));
        QCOMPARE(Convert(dir.filePath("in.png"), dir.filePath("out.jpg")).exitCode, 0);
        const tool::JpegInfo info = tool::ReadJpeg(dir.filePath("out.jpg"));
        // The JPEG must carry an ICC profile exactly when the source had one.
        QCOMPARE(info.icc.isEmpty(), !withProfile);
        // 0 is what ReadExif reports when the tag was left out.
        QCOMPARE(ReadExif(info.exif).colourSpace, colourSpace);
    }
};

// A main without a GUI application is enough, as in test_failures.cpp.
QTEST_GUILESS_MAIN(Metadata)
#include "test_metadata.moc"
