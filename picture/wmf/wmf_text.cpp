/*
 * Turns the byte strings of text records into Qt text and fonts. DecodeText picks a code page from
 * the font's character set through CodePage and falls back to Latin-1. CharacterAdvances
 * re-encodes the decoded text with the same code page to learn how many bytes each character came
 * from, so the per-byte advances can be summed per character. MakeFont builds a QFont sized in
 * picture pixels from a logical font.
 */
#include "picture/wmf/wmf_text.h"

#include <QFontMetricsF>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace wmf {
namespace {

// Maps a character set number to a codec name; sets with no entry give nullptr, which callers
// treat as Latin-1.
const char* CodePage(int charset) {
    switch (charset) {
    case 0: case 1: return "windows-1252";
    case 77: return "macintosh";
    case 128: return "Shift_JIS";
    case 129: return "windows-949";
    case 134: return "GBK";
    case 136: return "Big5";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    default: return nullptr;
    }
}

}  // namespace

QString DecodeText(const QByteArray& bytes, const LogFont& font) {
    // Symbol fonts (SYMBOL_CHARSET) take the bytes as their own codes.
    if (font.charset == 2)
        return QString::fromLatin1(bytes);
    if (const char* name = CodePage(font.charset)) {
        QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
        // A name that this Qt build cannot decode gives an invalid decoder, and then the Latin-1
        // fallback below applies.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

QList<double> CharacterAdvances(const QString& text, const QByteArray& bytes, const QList<int>& byteAdvances,
                                const LogFont& font) {
    QList<double> advances;
    // Fewer advances than bytes cannot be matched up, so the empty result tells the caller not to
    // use them.
    if (byteAdvances.size() < bytes.size())
        return advances;
    // When the text has as many UTF-16 units as there are bytes, each unit takes the advance of
    // the byte at its position.
    if (text.size() == bytes.size()) {
        for (int i = 0; i < text.size(); ++i)
            advances.append(byteAdvances.at(i));
        return advances;
    }
    const char* name = font.charset == 2 ? nullptr : CodePage(font.charset);
    // Encodes with the code page DecodeText used, so a character's encoded length is the number of
    // bytes it came from; a Shift_JIS character that encodes to 2 bytes gets the sum of those two
    // byte advances.
    QStringEncoder encoder(name ? name : "ISO-8859-1", QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return {};
    int at = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as one character; its second unit gets advance 0, so the
        // list keeps one entry per UTF-16 unit.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QByteArray encoded = encoder.encode(text.mid(i, pair ? 2 : 1));
        // A character that encodes to no bytes still uses up one byte, so the characters after it
        // stay aligned with their bytes.
        const int length = std::max<int>(1, int(encoded.size()));
        double sum = 0;
        // The bound on byteAdvances stops a sum from running past the last advance.
        for (int b = at; b < at + length && b < byteAdvances.size(); ++b)
            sum += byteAdvances.at(b);
        at += length;
        advances.append(sum);
        if (pair) {
            advances.append(0);
            ++i;
        }
    }
    return advances;
}

QFont MakeFont(const LogFont& font, double pixelHeight, double pixelWidth) {
    QFont result;
    if (!font.face.isEmpty())
        result.setFamily(font.face);
    result.setStyleHint(QFont::SansSerif);
    const int pixels = std::max(1, int(std::lround(pixelHeight)));
    result.setPixelSize(pixels);
    // Scales the size so that the cell height comes out at pixels: pixels 20 with a measured cell
    // of 25 gives 20 * 20 / 25 = 16.
    if (font.height > 0) {
        // A positive height is the cell height: ascent plus descent.
        const double cell = QFontMetricsF(result).height();
        if (cell > 0)
            result.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
    }
    if (pixelWidth > 0) {
        // A given width narrows or widens the characters.
        const double average = QFontMetricsF(result).averageCharWidth();
        if (average > 0)
            result.setStretch(std::clamp(int(std::lround(100 * pixelWidth / average)), 1, 4000));
    }
    // Weight 0 or below means the default 400; other values are clamped into Qt's 1..1000 range.
    result.setWeight(QFont::Weight(std::clamp(font.weight > 0 ? font.weight : 400, 1, 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

}  // namespace wmf
