// File name patterns as the file search understands them, and the listing of a folder by
// pattern. "*" is any run of characters, "?" is exactly one character, letters match regardless
// of case. A final ".*" may also match the end of a name without a dot, so "*.*" matches every
// name and "photo.*" matches "photo" too.
//
// Folders often hold thousands of names, nearly all of them plain ASCII, so the listing matches
// and orders such names on their bytes and decodes only the names it returns; a name with other
// characters takes the general path through QString.
#include "platform/file_pattern.h"

#include "platform/file_helpers.h"

#include "picture/error_record.h"
#include "platform/path_limits.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace files {

namespace {

struct CodePoint {
    char32_t value;
    qsizetype length;  // units taken
};

CodePoint At(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

char32_t Fold(char32_t c) {
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    return QChar::toCaseFolded(c);
}

// A name as UTF-16 text.
struct TextName {
    QStringView text;
    qsizetype size() const { return text.size(); }
    CodePoint at(qsizetype i) const { return At(text, i); }
};

// A name whose bytes are all ASCII: each byte is one character.
struct AsciiName {
    std::string_view bytes;
    qsizetype size() const { return qsizetype(bytes.size()); }
    CodePoint at(qsizetype i) const { return {char32_t(static_cast<unsigned char>(bytes[size_t(i)])), 1}; }
};

// Linear wildcard matching against a case-folded pattern: on a mismatch, go back to the last "*"
// and let it take one more character. Each "*" only ever moves forward, so no pattern can make
// this blow up.
template <typename Name>
bool Wildcard(const Name& name, std::u32string_view pattern) {
    qsizetype n = 0;
    size_t p = 0;
    size_t starP = 0;
    qsizetype starN = -1;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char32_t pc = pattern[p];
            if (pc == U'*') {
                ++p;
                starP = p;
                starN = n;
                continue;
            }
            const CodePoint nc = name.at(n);
            if (pc == U'?' || pc == Fold(nc.value)) {
                ++p;
                n += nc.length;
                continue;
            }
        }
        if (starN < 0)
            return false;
        starN += name.at(starN).length;
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// A pattern taken apart once for matching many names. Case folding never turns a character
// into "*" or "?", so the wildcards keep their meaning in the folded form.
class Pattern {
public:
    explicit Pattern(const QString& pattern) {
        for (qsizetype i = 0; i < pattern.size();) {
            const CodePoint c = At(pattern, i);
            folded_.push_back(Fold(c.value));
            i += c.length;
        }
        dotStarEnd_ = pattern.endsWith(QLatin1String(".*"));
    }

    template <typename Name>
    bool Matches(const Name& name) const {
        const std::u32string_view whole(folded_);
        if (Wildcard(name, whole))
            return true;
        return dotStarEnd_ && Wildcard(name, whole.substr(0, whole.size() - 2));
    }

private:
    std::u32string folded_;
    bool dotStarEnd_ = false;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

[[noreturn]] void RaiseSearchFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        errors::Raise(errors::PathNotFound);
    case EACCES:
    case EPERM:
        errors::Raise(errors::PermissionDenied);
    default:
        errors::Raise(errors::PathFileAccessError);
    }
}

// The entry is a regular file, or a link to one (the same test as IsExistingFile, but cheap
// when the directory already tells the entry's type).
bool IsRegularEntry(int dirFd, const dirent* entry) {
    switch (entry->d_type) {
    case DT_REG: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default: return false;
    }
}

// The length of a NUL-terminated name, or -1 when it holds a byte outside ASCII.
qsizetype AsciiLength(const char* name) {
    qsizetype i = 0;
    for (; name[i]; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return -1;
    }
    return i;
}

char16_t AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : char16_t(static_cast<unsigned char>(c));
}

// One name found by the listing. An ASCII name stays as bytes in the listing's byte store;
// any other name is decoded, with its upper-case form as the sort key.
struct Listed {
    size_t offset = 0;  // ASCII names: where the bytes start in the byte store
    qsizetype length = 0;
    QString name;  // other names
    QString key;   // other names: name.toUpper(), which may differ in length ("ß" gives "SS")
    bool ascii = true;
};

// Compares the UTF-16 units of two listed names: their sort keys (upper case) when byKey, else
// the names themselves. A sequence that is a prefix of the other comes first.
int CompareUnits(const std::string& bytes, const Listed& a, const Listed& b, bool byKey) {
    if (a.ascii && b.ascii) {
        const char* pa = bytes.data() + a.offset;
        const char* pb = bytes.data() + b.offset;
        const qsizetype common = std::min(a.length, b.length);
        for (qsizetype i = 0; i < common; ++i) {
            const char16_t ua = byKey ? AsciiUpper(pa[i]) : char16_t(static_cast<unsigned char>(pa[i]));
            const char16_t ub = byKey ? AsciiUpper(pb[i]) : char16_t(static_cast<unsigned char>(pb[i]));
            if (ua != ub)
                return ua < ub ? -1 : 1;
        }
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    }
    const auto length = [&](const Listed& l) { return l.ascii ? l.length : (byKey ? l.key : l.name).size(); };
    const auto unit = [&](const Listed& l, qsizetype i) -> char16_t {
        if (l.ascii) {
            const char c = bytes[l.offset + size_t(i)];
            return byKey ? AsciiUpper(c) : char16_t(static_cast<unsigned char>(c));
        }
        return (byKey ? l.key : l.name)[i].unicode();
    };
    const qsizetype la = length(a);
    const qsizetype lb = length(b);
    const qsizetype common = std::min(la, lb);
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = unit(a, i);
        const char16_t ub = unit(b, i);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Gathers the names of one folder that match a pattern and gives them in listing order.
class Matched {
public:
    Matched(const QString& pattern, QList<QByteArray>* notText) : pattern_(pattern), notText_(notText) {}

    // Takes raw (a name as the folder holds it) when it matches and isRegular() says it is a
    // regular file or a link to one; isRegular is asked only for matching names. A name that is
    // not text would come back as a text that names no file: it goes to notText instead.
    template <typename IsRegular>
    void Offer(const char* raw, IsRegular isRegular) {
        const qsizetype asciiLength = AsciiLength(raw);
        if (asciiLength >= 0) {
            const std::string_view view(raw, size_t(asciiLength));
            if (!pattern_.Matches(AsciiName{view}) || !isRegular())
                return;
            Listed listed;
            listed.offset = bytes_.size();
            listed.length = asciiLength;
            bytes_.append(view);
            found_.push_back(std::move(listed));
            return;
        }
        QString name = QFile::decodeName(raw);
        if (!pattern_.Matches(TextName{name}) || !isRegular())
            return;
        if (!pathlimits::IsText(raw)) {
            if (notText_)
                notText_->append(QByteArray(raw));
            return;
        }
        Listed listed;
        listed.ascii = false;
        listed.key = name.toUpper();
        listed.name = std::move(name);
        found_.push_back(std::move(listed));
    }

    // Case-insensitive name order, compared in upper case so that "_" sorts after the letters
    // as on NTFS; names equal but for case in case-sensitive order.
    QStringList Names() {
        std::sort(found_.begin(), found_.end(), [this](const Listed& a, const Listed& b) {
            if (const int c = CompareUnits(bytes_, a, b, true))
                return c < 0;
            return CompareUnits(bytes_, a, b, false) < 0;
        });
        QStringList names;
        names.reserve(qsizetype(found_.size()));
        for (Listed& listed : found_) {
            if (listed.ascii)
                names.append(QString::fromLatin1(bytes_.data() + listed.offset, listed.length));
            else
                names.append(std::move(listed.name));
        }
        return names;
    }

private:
    Pattern pattern_;
    QList<QByteArray>* notText_;
    std::string bytes_;  // the bytes of the ASCII names taken, one after the other
    std::vector<Listed> found_;
};

}  // namespace

bool MatchesPattern(const QString& name, const QString& pattern) {
    return Pattern(pattern).Matches(TextName{name});
}

QStringList ListFilesByPattern(const QString& folder, const QString& pattern, QList<QByteArray>* notText) {
    const QString dirPath = folder.endsWith(u'/') ? folder : folder + u'/';
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(dirPath).constData()));
    if (!dir)
        RaiseSearchFailure(errno);
    const int dirFd = ::dirfd(dir.get());
    Matched matched(pattern, notText);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                RaiseSearchFailure(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        matched.Offer(entry->d_name, [&] { return IsRegularEntry(dirFd, entry); });
    }
    return matched.Names();
}

void AddFolderEntry(FolderEntries& record, const char* name, bool regular) {
    const size_t length = std::strlen(name);
    record.entries.push_back({record.names.size(), regular});
    record.names.append(name, length + 1);  // with its NUL
}

QStringList ListFilesByPattern(const QString& folder, const FolderEntries& record, const QString& pattern,
                               QList<QByteArray>* notText) {
    const QByteArray encodedFolder = QFile::encodeName(folder.endsWith(u'/') ? folder : folder + u'/');
    Matched matched(pattern, notText);
    for (const FolderEntries::Entry& entry : record.entries) {
        const char* name = record.names.data() + entry.offset;
        matched.Offer(name, [&] {
            if (entry.regular)
                return true;
            // A link (or an entry of unknown type) is looked at now: its target may have changed.
            struct stat st;
            return ::stat((encodedFolder + name).constData(), &st) == 0 && S_ISREG(st.st_mode);
        });
    }
    return matched.Names();
}

}  // namespace files
