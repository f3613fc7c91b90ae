// File name patterns as the file search understands them: "*" is any run of characters, "?" is
// exactly one character, letters match regardless of case. A final ".*" may also match the end
// of a name without a dot, so "*.*" matches every name and "photo.*" matches "photo" too.
#include "platform/file_helpers.h"

namespace files {

namespace {

struct CodePoint {
    char32_t value;
    qsizetype length;  // UTF-16 units taken
};

CodePoint At(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

// Linear wildcard matching: on a mismatch, go back to the last "*" and let it take one more
// character. Each "*" only ever moves forward, so no pattern can make this blow up.
bool Wildcard(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = -1;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const CodePoint pc = At(pattern, p);
            if (pc.value == U'*') {
                p += pc.length;
                starP = p;
                starN = n;
                continue;
            }
            const CodePoint nc = At(name, n);
            if (pc.value == U'?' ||
                QChar::toCaseFolded(pc.value) == QChar::toCaseFolded(nc.value)) {
                p += pc.length;
                n += nc.length;
                continue;
            }
        }
        if (starP < 0)
            return false;
        starN += At(name, starN).length;
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(const QString& name, const QString& pattern) {
    if (Wildcard(name, pattern))
        return true;
    if (pattern.endsWith(QLatin1String(".*")))
        return Wildcard(name, QStringView(pattern).chopped(2));
    return false;
}

}  // namespace files
