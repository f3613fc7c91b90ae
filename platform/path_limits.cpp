#include "platform/path_limits.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace pathlimits {

namespace {

inline constexpr char16_t kReplacement = u'\uFFFD';

// Longest text that Shortened leaves whole, and how much of its beginning a shortened one keeps.
inline constexpr qsizetype kShownLength = 80;
inline constexpr qsizetype kShownHead = 30;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool Exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The bytes of the entry of folder (bytes, ending in "/") whose name is not text and reads as
// name; empty when there is none.
QByteArray UndecodableEntry(const QByteArray& folder, const QString& name) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.isEmpty() ? "." : folder.constData()));
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView raw(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (!IsText(raw) && QFile::decodeName(entry->d_name) == name)
            return raw.toByteArray();
    }
    return {};
}

}  // namespace

bool PathFits(QByteArrayView path) { return LengthFits(path.size()); }

bool PathFits(const QString& path) {
    // Each UTF-16 unit gives at most three bytes: most paths need no encoding to be measured.
    return path.size() * 3 < kPathMax || PathFits(QByteArrayView(QFile::encodeName(path)));
}

bool NameFits(const QString& name) {
    return name.size() * 3 <= kNameMax || QFile::encodeName(name).size() <= kNameMax;
}

bool IsText(QByteArrayView raw) {
    bool ascii = true;
    for (const char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return true;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(raw);  // the decoding happens here
    return !decoder.hasError();
}

QString Printable(QByteArrayView raw) {
    QString shown;
    const auto escape = [&](unsigned char byte) {
        shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    };
    qsizetype i = 0;
    while (i < raw.size()) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            shown += QLatin1Char(char(byte));
            ++i;
            continue;
        }
        // The longest valid UTF-8 sequence starting here, of one character.
        qsizetype length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        const QByteArrayView sequence = raw.sliced(i, std::min(length, raw.size() - i));
        if (sequence.size() == length && length > 1 && IsText(sequence)) {
            shown += QString::fromUtf8(sequence);
            i += length;
            continue;
        }
        escape(byte);
        ++i;
    }
    return shown;
}

QString Shortened(const QString& text) {
    if (text.size() <= kShownLength)
        return text;
    return text.left(kShownHead) + QStringLiteral("\u2026") + text.right(kShownLength - kShownHead - 1);
}

QByteArray EntryBytes(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (!path.contains(kReplacement) || Exists(encoded))
        return encoded;
    const QStringList components = path.split(u'/');
    QByteArray bytes;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (i > 0)
            bytes += '/';
        const QString& component = components[i];
        QByteArray raw;
        if (component.contains(kReplacement))
            raw = UndecodableEntry(bytes, component);
        bytes += raw.isEmpty() ? QFile::encodeName(component) : raw;
    }
    return Exists(bytes) ? bytes : encoded;
}

}  // namespace pathlimits
