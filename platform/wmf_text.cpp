/*
 * Turns metafile text bytes and logical fonts into Qt strings and fonts. CodePage maps a font
 * character set number to a codec name, and DecodeText decodes with it, falling back to Latin-1.
 * MakeFont builds a QFont from the logical font's face, height, weight and style flags.
 */
#include "platform/wmf_text.h"

#include <QFontMetricsF>
#include <QStringDecoder>

#include <cmath>

namespace wmf {
namespace {

const char* CodePage(int charset) {
    switch (charset) {
    // Character sets 0 and 1 both decode as windows-1252; any set not listed yields null and so
    // Latin-1.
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
        // A stateless decoder keeps no state between calls, so each string decodes on its own.
        QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

QFont MakeFont(const LogFont& font, double pixelHeight) {
    QFont result;
    if (!font.face.isEmpty())
        result.setFamily(font.face);
    // The sans-serif hint steers the fallback when the face is empty or not installed.
    result.setStyleHint(QFont::SansSerif);
    const int pixels = std::max(1, int(std::lround(pixelHeight)));
    result.setPixelSize(pixels);
    // Here the cell height is turned into a character height by scaling: e.g. 20 pixels measuring
    // a 25-pixel cell become 20*20/25 = 16.
    if (font.height > 0) {
        // A positive height is the cell height: ascent plus descent.
        const double cell = QFontMetricsF(result).height();
        if (cell > 0)
            result.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
    }
    // A weight of zero or less means normal (400); others are clamped into Qt's 1 to 1000 range.
    result.setWeight(QFont::Weight(std::clamp(font.weight > 0 ? font.weight : 400, 1, 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

}  // namespace wmf
