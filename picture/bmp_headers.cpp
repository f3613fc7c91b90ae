#include "picture/bmp_headers.h"

#include "imaging/le_bytes.h"

namespace bmp {
namespace {

using imaging::Le16;
using imaging::Le32;
using imaging::PutLe16;
using imaging::PutLe32;

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kV4HeaderBytes = 108;

quint32 HeaderBytes(const QByteArray& head) {
    if (head.size() < kFileHeaderBytes + 4 || head.at(0) != 'B' || head.at(1) != 'M')
        return 0;
    return Le32(head, kFileHeaderBytes);
}

// Sets the file size and pixel offset of a rewritten file.
QByteArray Finished(QByteArray file, qint64 bitsAt) {
    if (bitsAt < 0 || bitsAt > 0x7fffffff)
        return {};
    PutLe32(file, 2, quint32(file.size()));
    PutLe32(file, 10, quint32(bitsAt));
    return file;
}

// A core header: 16-bit width and height, three-byte table entries. The table holds as many
// entries as fit before the pixels, at most the bit depth's number.
QByteArray FromCore(const QByteArray& file) {
    constexpr int kCoreBytes = 12;
    if (file.size() < kFileHeaderBytes + kCoreBytes)
        return {};
    const qint64 bitsAt = Le32(file, 10);
    const int bitCount = Le16(file, kFileHeaderBytes + 10);
    const qint64 tableAt = kFileHeaderBytes + kCoreBytes;
    qint64 entries = 0;
    if (bitCount <= 8) {
        entries = std::min<qint64>(qint64(1) << bitCount, std::max<qint64>(0, (bitsAt - tableAt) / 3));
        if (tableAt + entries * 3 > file.size())
            return {};
    }
    if (bitsAt < tableAt + entries * 3 || bitsAt > file.size())
        return {};
    QByteArray out = file.left(kFileHeaderBytes);
    QByteArray info(kInfoHeaderBytes, '\0');
    PutLe32(info, 0, kInfoHeaderBytes);
    PutLe32(info, 4, Le16(file, kFileHeaderBytes + 4));
    PutLe32(info, 8, quint32(qint32(qint16(Le16(file, kFileHeaderBytes + 6)))));
    PutLe16(info, 12, 1);
    PutLe16(info, 14, quint16(bitCount));
    PutLe32(info, 32, quint32(entries));
    out += info;
    for (qint64 i = 0; i < entries; ++i)
        out += file.mid(tableAt + i * 3, 3) + QByteArray(1, '\0');
    const qint64 newBitsAt = out.size();
    out += file.mid(bitsAt);
    return Finished(out, newBitsAt);
}

// A header of headerBytes rewritten to targetBytes: cut or padded with zeros; the table and
// the pixels keep their places relative to each other.
QByteArray Resized(const QByteArray& file, quint32 headerBytes, int targetBytes) {
    if (file.size() < kFileHeaderBytes + qint64(headerBytes))
        return {};
    const qint64 bitsAt = Le32(file, 10);
    if (bitsAt < kFileHeaderBytes + qint64(headerBytes) || bitsAt > file.size())
        return {};
    QByteArray header = file.mid(kFileHeaderBytes, headerBytes);
    header.resize(targetBytes, '\0');
    PutLe32(header, 0, quint32(targetBytes));
    const QByteArray out = file.left(kFileHeaderBytes) + header + file.mid(kFileHeaderBytes + headerBytes);
    return Finished(out, bitsAt - qint64(headerBytes) + targetBytes);
}

}  // namespace

bool NeedsRewrite(const QByteArray& head) {
    const quint32 bytes = HeaderBytes(head);
    return bytes == 12 || (bytes >= 16 && bytes <= 64 && bytes != kInfoHeaderBytes);
}

QByteArray Rewrite(const QByteArray& file) {
    const quint32 bytes = HeaderBytes(file);
    if (bytes == 12)
        return FromCore(file);
    if (bytes == 52 || bytes == 56)
        return Resized(file, bytes, kV4HeaderBytes);
    if (bytes >= 16 && bytes <= 64 && bytes != kInfoHeaderBytes) {
        // OS/2 2.x: the first 40 bytes mean what an info header's do, except compression 3
        // (Huffman) and 4 (24-bit RLE), which the reader does not take.
        QByteArray out = Resized(file, bytes, kInfoHeaderBytes);
        if (out.isEmpty() || bytes < 20)
            return out;
        const quint32 compression = Le32(out, kFileHeaderBytes + 16);
        return compression <= 2 ? out : QByteArray();
    }
    return {};
}

}  // namespace bmp
