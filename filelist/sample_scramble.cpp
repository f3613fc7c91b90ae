/*
 * Scrambling and unscrambling share one byte walk that pairs each byte with the key byte at the
 * same position, modulo the key length; they differ only in the lambda that adds or subtracts with
 * wrap-around. The text wrappers convert in opposite ways: scrambling reads UTF-8 and emits
 * Latin-1, and unscrambling reads Latin-1 and decodes UTF-8, so they only undo each other when
 * used as a pair.
 */
#include "filelist/sample_scramble.h"

#include "platform/process_wait.h"

#include <QByteArray>

namespace samples {

namespace {

// Walks text's bytes against the repeated key; shift gives each new byte from the byte and
// the key byte.
template <typename Shift>
QByteArray Walk(const QByteArray& text, const QByteArray& key, Shift shift) {
    if (key.isEmpty())
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype k = 0;
    for (const char byte : text) {
        process::RunPendingEvents();
        const int c = static_cast<unsigned char>(byte);
        const int kc = static_cast<unsigned char>(key.at(k));
        if (++k >= key.size())
            k = 0;
        out.append(static_cast<char>(shift(c, kc)));
    }
    return out;
}

}  // namespace

QByteArray ScrambleBytes(const QByteArray& bytes, const QByteArray& key) {
    return Walk(bytes, key, [](int c, int kc) {
        const int v = c + kc;
        // Example: c = 200 and kc = 100 give 300, stored as 45; unscrambling gives 45 - 100 = -55,
        // which becomes 200 again.
        return v > 255 ? v - 255 : v;
    });
}

QByteArray UnscrambleBytes(const QByteArray& bytes, const QByteArray& key) {
    return Walk(bytes, key, [](int c, int kc) {
        const int v = c - kc;
        return v < 1 ? v + 255 : v;
    });
}

QString ScrambleText(const QString& text, const QString& key) {
    return QString::fromLatin1(ScrambleBytes(text.toUtf8(), key.toUtf8()));
}

QString UnscrambleText(const QString& text, const QString& key) {
    return QString::fromUtf8(UnscrambleBytes(text.toLatin1(), key.toUtf8()));
}

}  // namespace samples
