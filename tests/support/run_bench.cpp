/*
 * Builds the fixtures for conversion tests and reads their results back. RunBench ties a window to
 * scripted dialogs and to a work folder with "in" and "out" subfolders. Sources can be one-colour
 * PNGs or multi-page TIFFs, which are made page by page with the libtiff command-line tools. One
 * page of a TIFF can then be damaged in place by overwriting its strip bytes.
 */
#include "support/run_bench.h"

#include "picture/jpeg_writer.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QFile>
#include <QRegularExpression>
#include <QTreeWidget>

namespace testsupport {
namespace {

// Turns the coded data of a page's first strip into garbage.
void DamageStrip(const QString& path, int page) {
    // tiffinfo -s lists the strips of every directory. Splitting on "TIFF Directory" leaves the
    // text before the first directory at index 0, so page 0 is element 1.
    QProcess info;
    info.start(QStringLiteral("tiffinfo"), {"-s", path});
    info.waitForFinished();
    const QStringList directories = QString::fromLocal8Bit(info.readAllStandardOutput()).split("TIFF Directory");
    // Takes the offset (first capture) and byte count (second capture) of the page's strip 0. A
    // page with no such line, or a page past the file's last, stops the test.
    const auto strip = QRegularExpression(QStringLiteral("0: \\[\\s*(\\d+),\\s*(\\d+)\\]")).match(directories.value(page + 1));
    if (!strip.hasMatch())
        qFatal("no strip found");
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot damage %s", qPrintable(path));
    QByteArray bytes = file.readAll();
    const qsizetype offset = strip.captured(1).toLongLong();
    // Each byte in [offset, offset + count) gets a value that depends on its position, so the
    // coded data is replaced while the file's size and everything outside the strip stay as they
    // were.
    for (qsizetype i = offset; i < offset + strip.captured(2).toLongLong(); ++i)
        bytes[i] = char(0xFF ^ (i * 37));
    // readAll left the position at the end, so rewinding makes the write overwrite the file from
    // its start rather than append.
    file.seek(0);
    file.write(bytes);
}

}  // namespace

QColor ColourOf(const QString& name) {
    static const QHash<QString, QColor> colours{{"red", Qt::red},   {"green", Qt::green},
                                                {"blue", Qt::blue}, {"yellow", Qt::yellow},
                                                {"white", Qt::white}, {"cyan", Qt::cyan},
                                                {"magenta", Qt::magenta}};
    // A name not in the table gives a default-constructed, invalid QColor.
    return colours.value(name);
}

QImage Picture(const QColor& colour, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString CentreColour(const QString& jpegPath) {
    const QImage image = QImageReader(jpegPath).read();
    if (image.isNull())
        return {};
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    for (const QString& name : QStringList{"red", "green", "blue", "yellow", "white", "cyan", "magenta"}) {
        const QColor want = ColourOf(name);
        // Each channel must be within 39 of the named colour. Names are tried in list order and
        // the first match wins, so a centre of (250, 12, 8) comes back as red.
        if (qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
            qAbs(c.blue() - want.blue()) < 40)
            return name;
    }
    return QStringLiteral("other");
}

RunBench::RunBench() {
    // The host's callbacks point at dialogs, which is declared before form and so outlives it.
    form.Dialogs = dialogs.Host();
    QDir(work.path()).mkpath(QStringLiteral("in"));
    QDir(work.path()).mkpath(QStringLiteral("out"));
}

QString RunBench::in(const QString& name) const { return work.path() + QStringLiteral("/in/") + name; }

QString RunBench::out(const QString& name) const { return work.path() + QStringLiteral("/out/") + name; }

// Giving the list as the parent inserts the item and hands its ownership to the widget.
void RunBench::add(const QString& path) { new QTreeWidgetItem(form.ListView1, QStringList{path}); }

QString RunBench::writeFile(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QString RunBench::writeEarlierResult(const QString& path, const QColor& colour) const {
    jpeg::SavePictureAsJpeg(Picture(colour), path, 90);
    return path;
}

QString RunBench::png(const QString& path, const QString& colour) const {
    if (!Picture(ColourOf(colour)).save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString RunBench::tiff(const QString& path, const QStringList& colours) const {
    QStringList arguments;
    for (int i = 0; i < colours.size(); ++i) {
        const QString page = work.path() + QStringLiteral("/page%1.tif").arg(i);
        QString picture = work.path() + QStringLiteral("/page%1.ppm").arg(i);
        QStringList options;
        if (colours[i].endsWith(QLatin1String("fax"))) {
            picture = work.path() + QStringLiteral("/page%1.pbm").arg(i);
            if (!MakeTestPicture(64, 40).convertToFormat(QImage::Format_Mono).save(picture, "PBM"))
                qFatal("cannot write a page");
            // A fax page is a one-bit PBM of a 64 x 40 test picture, compressed as CCITT Group 4
            // by ppm2tiff.
            options << "-c" << "g4";
        } else if (!Picture(ColourOf(colours[i]), 48 + i * 8, 32).save(picture, "PPM")) {
            qFatal("cannot write a page");
        }
        if (QProcess::execute(QStringLiteral("ppm2tiff"), options + QStringList{picture, page}) != 0)
            qFatal("cannot write a page");
        QFile::remove(picture);
        arguments << page;
    }
    // tiffcp joins the pages, in order, into path, its last argument. Positions 0 to n-1 hold the
    // page files, which the loop below removes.
    arguments << path;
    if (QProcess::execute(QStringLiteral("tiffcp"), arguments) != 0)
        qFatal("tiffcp failed");
    for (int i = 0; i < colours.size(); ++i)
        QFile::remove(arguments[i]);
    // The damage comes after joining because the strip offsets must be those of the joined file.
    // Only the first "broken fax" is damaged.
    const qsizetype broken = colours.indexOf(QStringLiteral("broken fax"));
    if (broken >= 0)
        DamageStrip(path, int(broken));
    return path;
}

QStringList RunBench::boxTexts() const {
    QStringList texts;
    for (const auto& box : dialogs.shownBoxes)
        texts << box.text;
    return texts;
}

}  // namespace testsupport
