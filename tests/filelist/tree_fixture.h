#pragma once
// Small generated folder trees for the file list tests.

#include "support/raw_entries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace treefixture {

// A fresh tree; paths are given relative to its root and written with "/".
struct Tree {
    QTemporaryDir dir;
    QString root;  // without final "/"

    Tree() : root(dir.path()) {
        // Readable by others too, so that the tree can be looked at without privileges.
        ::chmod(QFile::encodeName(root).constData(), 0755);
    }
    ~Tree() {
        const int rootFd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        if (rootFd >= 0) {
            rawentries::RemoveContents(rootFd);
            ::close(rootFd);
        }
    }
    QString operator()(const QString& relative) const { return root + u'/' + relative; }

    void Folder(const QString& relative) const { QVERIFY(QDir().mkpath((*this)(relative))); }
    // An empty file; missing folders on its way are made.
    void File(const QString& relative) const {
        QVERIFY(QDir().mkpath(QFileInfo((*this)(relative)).path()));
        QFile file((*this)(relative));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(relative));
    }
    void Files(const QStringList& relatives) const {
        for (const QString& relative : relatives)
            File(relative);
    }
    // Entries given by their bytes, relative to the root (see rawentries::Make): paths of any
    // length and names that are not text.
    void Raw(const QByteArray& relative) const {
        QVERIFY2(rawentries::Make(QFile::encodeName(root), relative), relative.constData());
    }
    void Link(const QString& target, const QString& relativeLink) const {
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName((*this)(relativeLink)).constData()) == 0);
    }
    void Chmod(const QString& relative, mode_t mode) const {
        QVERIFY(::chmod(QFile::encodeName((*this)(relative)).constData(), mode) == 0);
    }
};

// For its lifetime, file access is checked as for an ordinary user, also when the tests run as
// root (who could read every folder).
struct Unprivileged {
    const bool wasRoot = ::geteuid() == 0;
    Unprivileged() {
        if (wasRoot)
            ::setfsuid(65534);
    }
    ~Unprivileged() {
        if (wasRoot)
            ::setfsuid(0);
    }
};

// True when an ordinary user can list the folder (the tests' temporary folder may lie below one
// that only its owner may enter).
inline bool ReachableUnprivileged(const QString& folder) {
    Unprivileged asUser;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir)
        ::closedir(dir);
    return dir != nullptr;
}

// A path line of a message box shows the whole path, or its beginning and its end around "…".
inline bool ShowsPath(const QString& line, const QString& path) {
    if (line == path)
        return true;
    const qsizetype cut = line.indexOf(QChar(0x2026));
    return cut > 0 && line.size() < path.size() && path.startsWith(line.left(cut)) &&
           path.endsWith(line.mid(cut + 1));
}

// Settings go to a private folder for the whole test run.
inline void IsolateSettings(const QString& folder) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

}  // namespace treefixture
