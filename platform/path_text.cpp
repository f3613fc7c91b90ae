// Pure text operations on paths: no file system access.
#include "platform/path_text.h"

namespace files {

namespace {

// One left-to-right pass: each "//" becomes "/", without overlap ("///" gives "//").
QString CollapsePairs(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        // A "/" followed by another "/" skips that second one. The next step then starts past it,
        // so "a//b" gives "a/b" and "///" gives "//".
        if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'/')
            ++i;
    }
    return result;
}

}  // namespace

QString GetFolderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/a/b.txt" gives "/a/", and "/" gives "/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetFileNamePart(const QString& path) {
    // Without a "/", lastIndexOf gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString StripExtension(const QString& text) {
    const qsizetype dot = text.lastIndexOf(u'.');
    // "a.b.c" gives "a.b", while ".bashrc" stays whole.
    return dot >= 1 ? text.left(dot) : text;
}

QString CollapseBackslashes(const QString& path) {
    if (!path.startsWith(u'/'))
        return CollapsePairs(path);
    qsizetype rest = 0;
    while (rest < path.size() && path[rest] == u'/')
        ++rest;
    // "///a//b" gives "/" + "a/b".
    return QStringLiteral("/") + CollapsePairs(QStringView(path).mid(rest));
}

}  // namespace files
