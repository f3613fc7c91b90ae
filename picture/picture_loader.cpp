#include "picture/picture_loader.h"

#include "picture/dib.h"
#include "picture/error_record.h"
#include "picture/gif_frame.h"
#include "picture/icon_mask.h"
#include "picture/on_white.h"
#include "picture/wmf/wmf_format.h"
#include "picture/wmf/wmf_player.h"

#include "imaging/ico_directory.h"
#include "imaging/le_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>

namespace picture {
namespace {

// Enough for real large bitmaps; a hostile header cannot make the reader ask for more.
constexpr int kAllocationLimitMb = 1024;
constexpr qint64 kMaxMetafileBytes = qint64(64) << 20;

bool AbsurdSize(const QSize& size) {
    return size.width() > dib::kMaxSide || size.height() > dib::kMaxSide ||
           qint64(size.width()) * size.height() > dib::kMaxPixels;
}

int Depth(QImage::Format format) {
    return format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

quint32 BigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

bool StartsWithPng(QFile& file, qint64 at) {
    char head[8];
    return file.seek(at) && file.read(head, 8) == 8 && std::memcmp(head, kPngSignature, 8) == 0;
}

// Checks the chunk lengths of the PNG stream in [begin, end) of file. The PNG decoder allocates a
// chunk's declared length before it reads the chunk, so a few bytes claiming gigabytes would
// cost that much memory: every chunk but the image data must lie inside the stream. (Image
// data are read piecewise; a truncated stream is reported by the decoder.)
bool PngChunksFit(QFile& file, qint64 begin, qint64 end) {
    qint64 pos = begin + 8;
    while (pos + 8 <= end) {
        uchar head[8];
        if (!file.seek(pos) || file.read(reinterpret_cast<char*>(head), 8) != 8)
            return false;
        const quint32 length = BigEndian32(head);
        if (length > 0x7fffffffu)
            return false;
        const qint64 next = pos + 12 + qint64(length);
        if (next > end)
            return std::memcmp(head + 4, "IDAT", 4) == 0;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return true;
        pos = next;
    }
    return true;
}

// True when the reader fills every pixel of the bitmap entry at offset. It allocates the
// picture before it looks at the bits and decodes only 1, 4, 8, 24 and 32 bits per pixel with at
// most 256 colours; for any other depth, or a colour count past 256 that it takes as negative,
// it hands back the picture with pixels it never wrote.
bool ReaderFillsBitmap(QFile& file, qint64 offset, int directoryBitCount) {
    if (!file.seek(offset))
        return false;
    const QByteArray header = file.read(40);
    if (header.size() != 40)
        return false;
    const int stated = imaging::Le16(header, 14);
    const int bits = stated ? stated : directoryBitCount;
    const quint32 colours = imaging::Le32(header, 32);
    return bits == 24 || bits == 32 || ((bits == 1 || bits == 4 || bits == 8) && colours <= 256);
}

// Which entries of an icon file may be decoded: those whose PNG data pass the chunk check, and
// bitmaps that the reader fills. Entries are numbered in directory order, as the reader's image
// numbers are.
QList<bool> SafeIconEntries(QFile& file) {
    const qint64 fileSize = file.size();
    if (!file.seek(0))
        return {};
    QByteArray start = file.read(imaging::kIcoHeaderBytes);
    const imaging::IcoDirectory header = imaging::ReadIcoDirectory(imaging::BytesOf(start));
    if (!header.headerRead)
        return {};
    start += file.read(qint64(header.declaredCount) * imaging::kIcoEntryBytes);
    const imaging::IcoDirectory directory = imaging::ReadIcoDirectory(imaging::BytesOf(start));
    QList<bool> safe(directory.declaredCount, false);
    for (qsizetype i = 0; i < qsizetype(directory.entries.size()); ++i) {
        const qint64 size = directory.entries[i].bytes;
        const qint64 offset = directory.entries[i].offset;
        if (offset >= fileSize)
            continue;
        if (StartsWithPng(file, offset))
            safe[i] = PngChunksFit(file, offset, qMin(offset + size, fileSize));
        else
            safe[i] = ReaderFillsBitmap(file, offset, directory.entries[i].bitCountOrHotSpotY);
    }
    return safe;
}

// Reads the current image of reader, or a null image when its declared size is absurd or the
// decode fails.
QImage ReadCurrent(QImageReader& reader) {
    const QSize declared = reader.size();
    if (declared.isValid() && AbsurdSize(declared))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || AbsurdSize(image.size()))
        return {};
    return image;
}

// The largest image among the entries marked safe: by area, then by colour depth; the first on
// a tie.
QImage LargestEntry(QImageReader& reader, const QList<bool>& safe, int& bestIndex) {
    QImage best;
    bestIndex = -1;
    qint64 bestArea = -1;
    int bestDepth = -1;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (i >= safe.size() || !safe[i] || !reader.jumpToImage(i))
            continue;
        // The entry's declared depth: the decoded format of every entry is the same 32 bits.
        const int depth = Depth(reader.imageFormat());
        QImage image = ReadCurrent(reader);
        if (image.isNull())
            continue;
        const qint64 area = qint64(image.width()) * image.height();
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = std::move(image);
            bestIndex = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

bool IsMetafile(QFile& file) {
    const QByteArray head = file.peek(32);
    return wmf::LooksLikeMetafile(head);
}

// Metafiles are read whole (they are small); a larger one is not a picture we play.
QImage PlayMetafile(QFile& file) {
    if (file.size() > kMaxMetafileBytes)
        errors::Raise(errors::InvalidPicture);
    const QByteArray data = file.readAll();
    try {
        return wmf::Play(data);
    } catch (const std::bad_alloc&) {
        errors::Raise(errors::InvalidPicture);
    }
}

// The picture laid on white; raises 481 when memory runs out.
QImage Flattened(QImage image) {
    QImage flat = FlattenOnWhite(std::move(image));
    if (flat.isNull())
        errors::Raise(errors::InvalidPicture);
    return flat;
}

}  // namespace

QImage LoadPicture(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        errors::Raise(errors::FileNotFound);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        errors::Raise(errors::InvalidPicture);
    if (IsMetafile(file))
        return PlayMetafile(file);
    if (StartsWithPng(file, 0) && !PngChunksFit(file, 0, file.size()))
        errors::Raise(errors::InvalidPicture);
    if (!file.seek(0))
        errors::Raise(errors::InvalidPicture);

    // BMP files go to our own bitmap decoder; the reader takes GIF and icon files (and PNG).
    if (dib::IsBmpFile(file.peek(2))) {
        const QImage bitmap = dib::DecodeFile(file);
        if (bitmap.isNull())
            errors::Raise(errors::InvalidPicture);
        return Flattened(bitmap);
    }

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // Asked once, before any read: the reader works the format out from the bytes at the
    // current position.
    const QByteArray format = reader.format();
    if (format.isEmpty() || format == "bmp")
        errors::Raise(errors::InvalidPicture);

    // A GIF gives its first frame; an icon file its largest image.
    QImage image;
    if (format == "ico" || format == "cur") {
        const qint64 position = file.pos();
        const QList<bool> safe = SafeIconEntries(file);
        if (!file.seek(position))
            errors::Raise(errors::InvalidPicture);
        int entry = -1;
        image = LargestEntry(reader, safe, entry);
        if (!image.isNull())
            ApplyIconMask(file, entry, image);
    } else {
        image = ReadCurrent(reader);
        // The reader takes a first frame whose data end early, and leaves the rest blank.
        if (format == "gif" && !image.isNull() && !gif::FirstFrameWhole(file))
            errors::Raise(errors::InvalidPicture);
    }
    if (image.isNull())
        errors::Raise(errors::InvalidPicture);
    return Flattened(std::move(image));
}

}  // namespace picture
