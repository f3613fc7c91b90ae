/*
 * Tests how TempFolder chooses the temporary folder. A TEMP that is set and not empty is returned
 * as given, minus any final separator, and is not checked for existence. Otherwise a private
 * subfolder of XDG_RUNTIME_DIR is created with mode 0700, or tightened to 0700 if it already
 * exists. A symbolic link, a plain file or another user's folder in that spot is refused with
 * PathFileAccessError and a reason. ScopedEnv puts every variable back, so the order of the tests
 * does not matter.
 */
#include "picture/error_record.h"
#include "platform/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using tempfolder::TempFolder;

namespace {

// Sets or unsets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    // Records whether the variable existed, and its old value, before changing it. Passing set as
    // false unsets the variable, so tests can tell "unset" apart from "set but empty".
    ScopedEnv(const char* name, const QByteArray& value, bool set = true)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Restores the earlier state exactly: a variable that was absent is removed again rather than
    // left set to an empty value.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

// Uses lstat, so a symbolic link's own mode is read rather than its target's. The 07777 mask keeps
// the permission, setuid, setgid and sticky bits, so a result of 0700 means nothing else is set.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The description of the error that TempFolder raises (number 75), or "" when it returns.
QString Refusal() {
    // An ErrorRecord with any other number becomes "wrong number", so an error of the wrong kind
    // still fails the caller's comparison.
    try {
        TempFolder();
    } catch (const errors::ErrorRecord& e) {
        return e.number == errors::PathFileAccessError ? e.description : QStringLiteral("wrong number");
    }
    return QString();
}

}  // namespace

class TestTempFolder : public QObject {
    Q_OBJECT

private slots:
    void fromTemp_data();
    void fromTemp();
    void privateFolderCreated();
    void privateFolderTightened();
    void privateFolderRefused_data();
    void privateFolderRefused();
    void fallsBackToTmp();
};

void TestTempFolder::fromTemp_data() {
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as given") << "/var/tmp/x" << "/var/tmp/x";
    // Only a trailing separator is stripped, and the root "/" is kept as it is rather than reduced
    // to an empty string.
    QTest::newRow("final separator") << "/var/tmp/x/" << "/var/tmp/x";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("not checked") << "/does/not/exist" << "/does/not/exist";
}

void TestTempFolder::fromTemp() {
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    const ScopedEnv env("TEMP", temp.toLocal8Bit());
    QCOMPARE(TempFolder(), expected);
}

void TestTempFolder::privateFolderCreated() {
    QTemporaryDir runtime;
    const ScopedEnv temp("TEMP", "");  // set but empty counts as unset
    const ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString expected = runtime.path() + "/pictavor";
    QCOMPARE(TempFolder(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(ModeOf(expected), mode_t(0700));
    QCOMPARE(TempFolder(), expected);  // an existing private folder is used as it is
}

void TestTempFolder::privateFolderTightened() {
    QTemporaryDir runtime;
    const ScopedEnv temp("TEMP", {}, false);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = runtime.path() + "/pictavor";
    QVERIFY(QDir().mkdir(folder));
    // Loosening the folder to 0777 first shows that TempFolder narrows an existing folder, and
    // does not only set 0700 when it creates one.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    QCOMPARE(TempFolder(), folder);
    QCOMPARE(ModeOf(folder), mode_t(0700));
}

void TestTempFolder::privateFolderRefused_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a folder") << "link" << "is a symbolic link";
    QTest::newRow("dangling link") << "dangling" << "is a symbolic link";
    QTest::newRow("file") << "file" << "is not a folder";
    QTest::newRow("another user's folder") << "foreign" << "belongs to another user";
}

void TestTempFolder::privateFolderRefused() {
    QFETCH(QString, planted);
    QFETCH(QString, reason);
    QTemporaryDir runtime;
    const ScopedEnv temp("TEMP", {}, false);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = runtime.path() + "/pictavor";
    const QByteArray encoded = QFile::encodeName(folder);
    const QString elsewhere = runtime.path() + "/elsewhere";
    QVERIFY(QDir().mkdir(elsewhere));
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0);
    // Plants one obstacle where the private folder belongs: a link to a real 0755 folder, a link
    // to a missing path, a plain file, or a folder owned by someone else.
    if (planted == "link")
        QVERIFY(::symlink(QFile::encodeName(elsewhere).constData(), encoded.constData()) == 0);
    else if (planted == "dangling")
        QVERIFY(::symlink("/nonexistent/pictavor", encoded.constData()) == 0);
    else if (planted == "file")
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    else {
        QVERIFY(QDir().mkdir(folder));
        // Picks a user id that is not the caller's, 65534 unless that is our own. The chown fails
        // for an ordinary user, so that row is skipped then.
        const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
        if (::chown(encoded.constData(), other, gid_t(-1)) != 0)
            QSKIP("only root can give a folder to another user");
    }
    QCOMPARE(Refusal(), QStringLiteral("The temporary folder %1 %2").arg(folder, reason));
    QCOMPARE(ModeOf(elsewhere), mode_t(0755));  // a link's target is never changed
    // The dangling link's target must not be created through the link.
    QVERIFY(!QFileInfo::exists("/nonexistent/pictavor"));
}

void TestTempFolder::fallsBackToTmp() {
    const ScopedEnv temp("TEMP", {}, false);
    // A relative XDG_RUNTIME_DIR is not used, so TempFolder falls back to a per-uid folder in
    // /tmp. The test removes that folder afterwards only if it did not exist before.
    const ScopedEnv xdg("XDG_RUNTIME_DIR", "relative/runtime");
    const QString expected = QStringLiteral("/tmp/pictavor-%1").arg(::getuid());
    const bool existed = QFileInfo::exists(expected);
    QCOMPARE(TempFolder(), expected);
    QCOMPARE(ModeOf(expected), mode_t(0700));
    if (!existed)
        QDir().rmdir(expected);
}

QTEST_GUILESS_MAIN(TestTempFolder)
#include "test_temp_folder.moc"
