#pragma once
// Little-endian fields of file headers held in a byte array. Reads outside the array give 0, so
// a short or lying header reads as zeros instead of past its end.

#include <QByteArray>

namespace lebytes {

inline quint16 Le16(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

inline quint32 Le32(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Writes stay inside the array: a field that does not fit is not written.
inline void Put16(QByteArray& data, qsizetype at, quint16 value) {
    if (at < 0 || at + 2 > data.size())
        return;
    data[at] = char(value & 0xff);
    data[at + 1] = char(value >> 8);
}

inline void Put32(QByteArray& data, qsizetype at, quint32 value) {
    if (at < 0 || at + 4 > data.size())
        return;
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(value >> (8 * i));
}

}  // namespace lebytes
