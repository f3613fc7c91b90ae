#pragma once
// Helpers of the converter tool's tests: run the tool, make fixtures with ImageMagick, decode
// references, and read what a JPEG file's headers say.

#include "support/picture_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <functional>

namespace tool {

struct Result {
    int exitCode = -1;
    QByteArray stdErr;
};

inline QString Path() { return QStringLiteral(PICTAVOR_CONVERTER_PATH); }

// Runs the converter; `prepare` runs in the child before exec (limits, signals).
inline Result Run(const QStringList& args, const std::function<void()>& prepare = {}) {
    QProcess process;
    if (prepare)
        process.setChildProcessModifier(prepare);
    process.start(Path(), args);
    process.waitForFinished(120000);
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.stdErr = process.readAllStandardError();
    return result;
}

inline bool HaveImageMagick() { return !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty(); }

// Runs ImageMagick's convert; true on success.
inline bool Magick(const QStringList& args, QByteArray* out = nullptr) {
    QProcess process;
    process.start(QStringLiteral("convert"), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

// ImageMagick's picture of the first page, laid on white and turned upright. With ignoreGamma
// the pixel values are taken as they stand (ImageMagick otherwise converts gAMA 1.0 PNGs).
inline QImage MagickReference(const QString& path, bool ignoreGamma = false) {
    QByteArray ppm;
    const QStringList asIs = ignoreGamma ? QStringList{"-set", "colorspace", "sRGB"} : QStringList{};
    if (!Magick(QStringList{path + "[0]"} + asIs + QStringList{"-background", "white", "-alpha", "remove", "-alpha", "off", "-auto-orient",
                 "-colorspace", "sRGB", "-depth", "8", "ppm:-"},
                &ppm))
        return {};
    return QImage::fromData(ppm, "PPM");
}

// Qt's picture of a PNG, laid on white (Qt leaves gamma alone, as the converter does).
inline QImage QtOnWhite(const QString& path) {
    return testsupport::OnWhite(QImage(path));
}

// What the headers of a JPEG file say.
struct JpegInfo {
    bool valid = false;
    int width = 0, height = 0, components = 0;
    int lumaSampling = 0;       // H << 4 | V of the first component
    int firstLumaQuant = -1;    // first value of quantisation table 0
    QByteArray icc;             // joined APP2 ICC_PROFILE payloads
    QByteArray exif;            // the APP1 Exif payload ("Exif\0\0" first)
    int exifSegments = 0;       // APP1 Exif segments seen
};

inline JpegInfo ReadJpeg(const QString& path) {
    QFile file(path);
    JpegInfo info;
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray data = file.readAll();
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    if (data.size() < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return info;
    qsizetype i = 2;
    while (i + 4 <= data.size() && p[i] == 0xFF) {
        const int marker = p[i + 1];
        const int length = p[i + 2] << 8 | p[i + 3];
        const uchar* body = p + i + 4;
        if (i + 2 + length > data.size())
            break;
        if (marker == 0xE2 && length > 16 && std::memcmp(body, "ICC_PROFILE\0", 12) == 0)
            info.icc.append(reinterpret_cast<const char*>(body + 14), length - 16);
        if (marker == 0xE1 && length > 8 && std::memcmp(body, "Exif\0\0", 6) == 0) {
            info.exif = QByteArray(reinterpret_cast<const char*>(body), length - 2);
            ++info.exifSegments;
        }
        if (marker == 0xDB && (body[0] & 0x0F) == 0 && info.firstLumaQuant < 0)
            info.firstLumaQuant = body[1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            info.height = body[1] << 8 | body[2];
            info.width = body[3] << 8 | body[4];
            info.components = body[5];
            info.lumaSampling = body[7];
            info.valid = data.endsWith(QByteArray("\xFF\xD9", 2));
            break;
        }
        i += 2 + length;
    }
    return info;
}

// The JPEG file's bytes without its APP1 segments.
inline QByteArray WithoutApp1(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    QByteArray kept = data.left(2);
    qsizetype i = 2;
    while (i + 4 <= data.size() && p[i] == 0xFF && p[i + 1] != 0xDA) {
        const int length = p[i + 2] << 8 | p[i + 3];
        if (p[i + 1] != 0xE1)
            kept.append(data.mid(i, 2 + length));
        i += 2 + length;
    }
    return kept + data.mid(i);
}

// Files in a folder other than the listed ones (left-over temporary files show up here).
inline QStringList Others(const QString& folder, const QStringList& expected) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

}  // namespace tool
