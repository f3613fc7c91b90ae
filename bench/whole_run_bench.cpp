// A whole "Start Converting" run on the offscreen window against the sum of its parts and against
// ImageMagick's mogrify over the same files.
//
//   ./build/bench/whole_run_bench [rounds] [folder]
//
// The folder (default: whole-run beside the executable) receives the generated sources once
// (20 photo-like 12 MP PNGs, 20 3 MP BMPs, 5 ten-page 3 MP LZW TIFFs) and, at every run, the
// run's temporary folder, settings store and outputs. Each round (2 by default) measures, one
// after another in the same process:
//   (a) PushButton2_Click over all 45 sources, one output folder, quality 85;
//   (b) the converter tool run on each PNG and on each TIFF page (pages split by tiffsplit
//       beforehand, timed apart), each timed from start to exit, and the picture route's
//       in-process load and encode of each BMP;
//   (c) mogrify -format jpg -quality 85 over copies of the 45 sources in one process.
// The table shows each round and the medians. After the rounds: one run per kind of source
// against its own parts, and the steps of a run that are neither tool nor encoder (writing the
// converter into the temporary folder and removing it, copying a source in and a result out, one
// batch file run).

#include "conversion/tiff_route.h"
#include "conversion/tool_resources.h"
#include "platform/file_write.h"
#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"
#include "shell/form1.h"

#include "median_time.h"
#include "photo_rows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <tiffio.h>

namespace {

constexpr int kQuality = 85;
constexpr int kPngCount = 20;
constexpr int kBmpCount = 20;
constexpr int kTiffCount = 5;
constexpr int kPagesPerTiff = 10;
constexpr QSize kPngSize(4000, 3000);
constexpr QSize kSmallSize(2000, 1500);  // BMPs and TIFF pages

[[noreturn]] void Fail(const QString& what) {
    std::fprintf(stderr, "whole_run_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// ---------------------------------------------------------------- sources

QImage Photo(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB888);
    benchpictures::Noise noise{0x9E3779B97F4A7C15ull + std::uint64_t(seed)};
    for (int y = 0; y < size.height(); ++y)
        benchpictures::PhotoRow(size.width(), size.height(), y, seed, noise, image.scanLine(y));
    return image;
}

// Written under a temporary name and renamed, so an interrupted generation is redone.
void Save(const QImage& image, const QString& path, const char* format) {
    if (!image.save(path + ".part", format) || !QFile::rename(path + ".part", path))
        Fail("cannot write " + path);
}

void WriteTiff(const QString& path, int seed) {
    const QString part = path + ".part";
    TIFF* tiff = TIFFOpen(QFile::encodeName(part).constData(), "w");
    if (!tiff)
        Fail("cannot write " + path);
    for (int page = 0; page < kPagesPerTiff; ++page) {
        const QImage image = Photo(kSmallSize, seed * 100 + page);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width());
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height());
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, kPagesPerTiff);
        for (int y = 0; y < image.height(); ++y) {
            if (TIFFWriteScanline(tiff, const_cast<uchar*>(image.constScanLine(y)), y, 0) < 0)
                Fail("cannot write " + path);
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    if (!QFile::rename(part, path))
        Fail("cannot write " + path);
}

// The sources in list order (PNGs, BMPs, TIFFs), generated when missing.
QStringList Sources(const QString& folder) {
    QDir().mkpath(folder);
    QStringList sources;
    const auto make = [&](const QString& name, const std::function<void(const QString&)>& write) {
        const QString path = folder + u'/' + name;
        if (!QFile::exists(path)) {
            std::printf("generating %s\n", qPrintable(name));
            std::fflush(stdout);
            write(path);
        }
        sources << path;
    };
    for (int i = 1; i <= kPngCount; ++i)
        make(QStringLiteral("photo%1.png").arg(i, 2, 10, QLatin1Char('0')),
             [i](const QString& path) { Save(Photo(kPngSize, i), path, "PNG"); });
    for (int i = 1; i <= kBmpCount; ++i)
        make(QStringLiteral("picture%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
             [i](const QString& path) { Save(Photo(kSmallSize, 50 + i), path, "BMP"); });
    for (int i = 1; i <= kTiffCount; ++i)
        make(QStringLiteral("pages%1.tif").arg(i, 2, 10, QLatin1Char('0')),
             [i](const QString& path) { WriteTiff(path, i); });
    return sources;
}

// ---------------------------------------------------------------- timing

double Seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Runs a program to its end; its wall time in seconds.
double TimeProcess(const QString& program, const QStringList& arguments, const QString& folder = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(program + " failed on " + arguments.join(u' '));
    return Seconds(timer);
}

QString FreshFolder(const QString& path) {
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        Fail("cannot make " + path);
    return path;
}

int JpegCount(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
}

void ReadThrough(const QStringList& files) {
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// CPU seconds (user + system) so far of this process, or of its children that have ended.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cpu {
    double self = 0;
    double children = 0;
};

// The CPU time that job takes in this process and in the children it waits for.
Cpu CpuOf(const std::function<void()>& job) {
    const double self = CpuSeconds(RUSAGE_SELF);
    const double children = CpuSeconds(RUSAGE_CHILDREN);
    job();
    return {CpuSeconds(RUSAGE_SELF) - self, CpuSeconds(RUSAGE_CHILDREN) - children};
}

// One whole run of the window over sources into a fresh output folder; its wall time in seconds.
double WholeRun(const QStringList& sources, const QString& out, int expectedJpegs) {
    FreshFolder(out);
    QStringList boxes;
    Form1 form;
    form.Dialogs.messageBox = [&](const dialogs::MessageBoxRequest& box) {
        boxes << box.text;
        return dialogs::Answer::Ok;
    };
    for (const QString& source : sources)
        new QTreeWidgetItem(form.ListView1, QStringList{source});
    form.Option1->setChecked(true);
    form.Text1->setText(out);
    form.Slider1->setValue(kQuality);
    QElapsedTimer timer;
    timer.start();
    form.PushButton2_Click();
    const double seconds = Seconds(timer);
    if (boxes != QStringList{QStringLiteral("Done.")} || JpegCount(out) != expectedJpegs)
        Fail(QStringLiteral("the run wrote %1 JPEGs, showed: %2").arg(JpegCount(out)).arg(boxes.join(" | ")));
    return seconds;
}

struct Parts {
    double pngTool = 0;
    double pageTool = 0;
    double pictureRoute = 0;
    double split = 0;
    double tools() const { return pngTool + pageTool; }
    double all() const { return tools() + pictureRoute; }
};

// Each PNG and each TIFF page through the converter tool, each BMP through the picture route.
Parts TimeParts(const QStringList& sources, const QString& root) {
    const QString converter = QStringLiteral(PICTAVOR_CONVERTER_PATH);
    const QString out = FreshFolder(root + "/parts-out");
    const QString pages = FreshFolder(root + "/pages");
    const auto convert = [&](const QString& input) {
        return TimeProcess(converter, {"-q", QString::number(kQuality), "-out", "jpeg", "-o",
                                       out + u'/' + QFileInfo(input).completeBaseName() + ".jpg", input});
    };
    Parts parts;
    for (const QString& source : sources) {
        if (source.endsWith(QLatin1String(".png"))) {
            parts.pngTool += convert(source);
        } else if (source.endsWith(QLatin1String(".tif"))) {
            parts.split += TimeProcess(QStringLiteral(PICTAVOR_TIFFSPLIT_PATH),
                                       {source, QFileInfo(source).completeBaseName() + '_'}, pages);
        } else {
            QElapsedTimer timer;
            timer.start();
            jpeg::SavePictureAsJpeg(picture::LoadPicture(source),
                                    out + u'/' + QFileInfo(source).completeBaseName() + ".jpg", quint8(kQuality));
            parts.pictureRoute += Seconds(timer);
        }
    }
    for (const QString& page : QDir(pages).entryList({QStringLiteral("*.tif")}, QDir::Files, QDir::Name))
        parts.pageTool += convert(pages + u'/' + page);
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString root =
        argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : app.applicationDirPath() + "/whole-run";

    const QStringList sources = Sources(root + "/sources");
    const QStringList pngs = sources.filter(QStringLiteral(".png"));
    const QStringList bmps = sources.filter(QStringLiteral(".bmp"));
    const QStringList tiffs = sources.filter(QStringLiteral(".tif"));
    const int pageCount = kTiffCount * kPagesPerTiff;
    const int expectedJpegs = kPngCount + kBmpCount + pageCount;

    // The run's own temporary folder and settings store, both under the bench folder.
    const QString temp = FreshFolder(root + "/temp");
    qputenv("TEMP", QFile::encodeName(temp));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FreshFolder(root + "/settings"));

    const QString mogrifyFolder = root + "/mogrify";
    QStringList copies;
    for (const QString& source : sources)
        copies << mogrifyFolder + u'/' + QFileInfo(source).fileName();
    const QStringList mogrifyArguments =
        QStringList{"-format", "jpg", "-quality", QString::number(kQuality)} + copies;

    std::printf("\nsources: %d PNG %dx%d, %d BMP %dx%d, %d TIFF of %d pages %dx%d (LZW); %d JPEGs each, "
                "quality %d\n\n",
                kPngCount, kPngSize.width(), kPngSize.height(), kBmpCount, kSmallSize.width(), kSmallSize.height(),
                kTiffCount, kPagesPerTiff, kSmallSize.width(), kSmallSize.height(), expectedJpegs, kQuality);
    std::printf("| round | (a) whole run s | (b) tool: PNGs + pages s | (b) BMPs in process s | (b) sum s | "
                "splitter s | (c) mogrify s | (a) / (b) tool | (a) / (b) sum | (a) / (c) | (a) CPU s | (c) CPU s |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    std::vector<double> runs, tools, pictures, sums, splits, mogrifies, toolRatios, sumRatios, mogrifyRatios,
        runCpus, mogrifyCpus;
    const auto row = [](const char* label, double run, double tool, double picture, double sum, double split,
                        double mogrify, double toolRatio, double sumRatio, double mogrifyRatio, double runCpu,
                        double mogrifyCpu) {
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2fx | %.2fx | %.2fx | %.2f | %.2f |\n", label,
                    run, tool, picture, sum, split, mogrify, toolRatio, sumRatio, mogrifyRatio, runCpu, mogrifyCpu);
        std::fflush(stdout);
    };
    for (int round = 1; round <= rounds; ++round) {
        ReadThrough(sources);  // every contender starts with its files in the page cache
        double run = 0;
        const Cpu runCpu = CpuOf([&] { run = WholeRun(sources, root + "/run-out", expectedJpegs); });
        const Parts parts = TimeParts(sources, root);
        if (JpegCount(root + "/parts-out") != expectedJpegs)
            Fail(QStringLiteral("the parts wrote %1 JPEGs").arg(JpegCount(root + "/parts-out")));
        FreshFolder(mogrifyFolder);  // fresh copies: mogrify writes its results beside them
        for (int i = 0; i < sources.size(); ++i) {
            if (!QFile::copy(sources[i], copies[i]))
                Fail("cannot copy " + sources[i]);
        }
        ReadThrough(copies);
        double mogrify = 0;
        const Cpu mogrifyCpu = CpuOf([&] { mogrify = TimeProcess(QStringLiteral("mogrify"), mogrifyArguments); });
        if (JpegCount(mogrifyFolder) != expectedJpegs)
            Fail(QStringLiteral("mogrify wrote %1 JPEGs").arg(JpegCount(mogrifyFolder)));

        runs.push_back(run);
        tools.push_back(parts.tools());
        pictures.push_back(parts.pictureRoute);
        sums.push_back(parts.all());
        splits.push_back(parts.split);
        mogrifies.push_back(mogrify);
        toolRatios.push_back(run / parts.tools());
        sumRatios.push_back(run / parts.all());
        mogrifyRatios.push_back(run / mogrify);
        runCpus.push_back(runCpu.self + runCpu.children);
        mogrifyCpus.push_back(mogrifyCpu.children);
        row(qPrintable(QString::number(round)), run, parts.tools(), parts.pictureRoute, parts.all(), parts.split,
            mogrify, toolRatios.back(), sumRatios.back(), mogrifyRatios.back(), runCpus.back(), mogrifyCpus.back());
    }
    row("median", Median(runs), Median(tools), Median(pictures), Median(sums), Median(splits), Median(mogrifies),
        Median(toolRatios), Median(sumRatios), Median(mogrifyRatios), Median(runCpus), Median(mogrifyCpus));
    std::printf("\ntargets: (a) / (b) sum <= 1.3x, (a) / (c) < 1\n\n");

    // One run per kind of source against its own parts, with the CPU time each side used in the
    // program's (or the bench's) own process and in the tools it started.
    std::printf("| sources | whole run s | parts s | run - parts s | run / parts | run CPU: program s | "
                "run CPU: tools s | parts CPU: bench s | parts CPU: tools s |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const auto kind = [&](const char* label, const QStringList& group, int jpegs, const auto& partsOf) {
        ReadThrough(group);
        double run = 0;
        const Cpu runCpu = CpuOf([&] { run = WholeRun(group, root + "/run-out", jpegs); });
        double parts = 0;
        const Cpu partsCpu = CpuOf([&] { parts = partsOf(TimeParts(group, root)); });
        std::printf("| %s | %.2f | %.2f | %.2f | %.2fx | %.2f | %.2f | %.2f | %.2f |\n", label, run, parts,
                    run - parts, run / parts, runCpu.self, runCpu.children, partsCpu.self, partsCpu.children);
        std::fflush(stdout);
    };
    kind("20 PNG (parts: tool)", pngs, kPngCount, [](const Parts& p) { return p.pngTool; });
    kind("20 BMP (parts: load + encode)", bmps, kBmpCount, [](const Parts& p) { return p.pictureRoute; });
    kind("5 TIFF (parts: splitter + tool per page)", tiffs, pageCount,
         [](const Parts& p) { return p.split + p.pageTool; });

    // Steps of a run besides the tools and the encoder.
    const QString tool = temp + "/nconvert.exe";
    const double ensureTool = benchtiming::MedianMs(15, [&] {
        tools::EnsureTool(temp, tools::kConverterResource, QStringLiteral("/nconvert.exe"));
        files::DeleteFileSafe(tool);
    });
    const double copyPngIn = benchtiming::MedianMs(9, [&] {
        files::CopyFileSafe(pngs.first(), temp + "/temp.png");
        files::DeleteFileSafe(temp + "/temp.png");
    });
    const double copyTiffIn = benchtiming::MedianMs(9, [&] {
        files::CopyFileSafe(tiffs.first(), temp + "/pages01.tif");
        files::DeleteFileSafe(temp + "/pages01.tif");
    });
    const QString someJpeg = root + "/run-out/pages01_01.jpg";
    const double copyJpegOut = benchtiming::MedianMs(15, [&] {
        files::CopyFileWhole(someJpeg, temp + "/copy.jpg");
        files::DeleteFileSafe(temp + "/copy.jpg");
    });
    Form1 form;
    const double batch = benchtiming::MedianMs(15, [&] {
        files::WriteTextFile(QStringLiteral("Pictavor"), temp + QString::fromLatin1(routes::kMarkerName));
        routes::RunBatchAndWait(form.Dialogs, temp, QStringLiteral("/nconvert.bat"), QStringLiteral("\"/bin/true\""));
    });
    const double plainProcess = benchtiming::MedianMs(15, [] { TimeProcess(QStringLiteral("/bin/true"), {}); });

    const int toolWrites = kPngCount + 1;  // once per PNG, once for the first TIFF
    const int batches = kTiffCount * (1 + kPagesPerTiff);
    const int copiesOut = kPngCount + pageCount;
    std::printf("\n| step of a whole run (median) | ms each | times in the run | ms in the run |\n"
                "|---|---:|---:|---:|\n");
    std::printf("| converter written to TEMP (with fdatasync) and removed | %.1f | %d | %.0f |\n", ensureTool,
                toolWrites, ensureTool * toolWrites);
    std::printf("| 12 MP PNG copied into TEMP and removed | %.1f | %d | %.0f |\n", copyPngIn, kPngCount,
                copyPngIn * kPngCount);
    std::printf("| ten-page TIFF copied into TEMP and removed | %.1f | %d | %.0f |\n", copyTiffIn, kTiffCount,
                copyTiffIn * kTiffCount);
    std::printf("| result JPEG copied out and removed | %.1f | %d | %.0f |\n", copyJpegOut, copiesOut,
                copyJpegOut * copiesOut);
    std::printf("| batch file run (/bin/true) with its marker | %.1f | %d | %.0f |\n", batch, batches,
                batch * batches);
    std::printf("| /bin/true started and waited for, for comparison | %.1f | | |\n", plainProcess);

    // The copies and pages are large; the sources and the run's results stay.
    QDir(mogrifyFolder).removeRecursively();
    QDir(root + "/pages").removeRecursively();
    return 0;
}
