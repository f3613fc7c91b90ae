// The run's private folder: made fresh and private, removed with everything in it (links not
// followed), left-overs of killed runs removed by the next run unless a live run holds them, and
// one clear refusal for a temporary folder that cannot hold it.

#include "picture/error_record.h"
#include "platform/run_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when only the owner may enter, read or change path.
bool Private(const QString& path) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions actual = QFileInfo(path).permissions();
    return (actual & others) == 0 && (actual & owner) == owner;
}

void Put(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QStringList RunFolders(const QString& temp) {
    return QDir(temp).entryList({QString::fromLatin1(runfolder::kNamePrefix) + "*"}, QDir::AllEntries | QDir::System);
}

// Fills a run folder with files, a subfolder and links out of it, whose targets must survive.
void Fill(const QString& folder, const QString& outside) {
    Put(folder + "/nconvert.exe");
    QVERIFY(QDir(folder).mkdir("source"));
    Put(folder + "/source/book.tif");
    QVERIFY(QFile::link(outside, folder + "/link-to-folder"));
    QVERIFY(QFile::link(outside + "/keep.txt", folder + "/source/link-to-file"));
}

}  // namespace

class TestRunFolder : public QObject {
    Q_OBJECT

private slots:
    void freshPrivateFolderRemovedWithItsContent() {
        testsupport::IsolatedTemp temp;
        qputenv("TEMP", QFile::encodeName(temp.path() + "/"));
        QTemporaryDir outside;
        Put(outside.filePath("keep.txt"), "keep");
        QString path;
        {
            const runfolder::RunFolder folder = runfolder::Create();
            path = folder.path();
            QCOMPARE(QFileInfo(path).path(), temp.path());
            QVERIFY(QFileInfo(path).fileName().startsWith(runfolder::kNamePrefix));
            QVERIFY(Private(path));
            QVERIFY(QFileInfo::exists(path + "/" + runfolder::kLockName));
            const runfolder::RunFolder other = runfolder::Create();  // a second run beside it
            QVERIFY(other.path() != path);
            Fill(path, outside.path());
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(RunFolders(temp.path()), QStringList());
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"keep.txt"});
    }

    // Folders of runs that ended without removing theirs go; one a live run holds stays, and so
    // do a link and a file under such a name.
    void leftOversOfKilledRunsAreRemoved() {
        testsupport::IsolatedTemp temp;
        QTemporaryDir outside;
        Put(outside.filePath("keep.txt"), "keep");

        // A killed run: its process held the lock, and the lock went with the process.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"hold-run-folder"});
        QVERIFY(child.waitForReadyRead(30000));
        const QString killed = QString::fromLocal8Bit(child.readLine()).trimmed();
        QVERIFY(QFileInfo(killed).isDir());
        child.kill();
        QVERIFY(child.waitForFinished());
        Fill(killed, outside.path());
        // A run killed before it made its lock file.
        const QString early = temp.dir.filePath(QString::fromLatin1(runfolder::kNamePrefix) + "early1");
        QVERIFY(QDir().mkdir(early));
        Put(early + "/temp.png");
        // Not run folders of ours: a link and a file under such names.
        const QString link = temp.dir.filePath(QString::fromLatin1(runfolder::kNamePrefix) + "link01");
        QVERIFY(QFile::link(outside.path(), link));
        const QString file = temp.dir.filePath(QString::fromLatin1(runfolder::kNamePrefix) + "file01");
        Put(file);

        const runfolder::RunFolder live = runfolder::Create();
        Put(live.path() + "/work.tif");
        {
            const runfolder::RunFolder next = runfolder::Create();
            QVERIFY(!QFileInfo::exists(killed));
            QVERIFY(!QFileInfo::exists(early));
            QVERIFY(QFileInfo::exists(live.path() + "/work.tif"));
            QVERIFY(QFileInfo(link).isSymLink());
            QVERIFY(QFileInfo(file).isFile());
            QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"keep.txt"});
        }
        QVERIFY(QFileInfo::exists(live.path() + "/work.tif"));
    }

    void temporaryFolderThatCannotHoldIt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "does not exist";
        QTest::newRow("a file") << "file" << "is not a folder";
        QTest::newRow("a link") << "link" << "is a symbolic link";
        QTest::newRow("not writable") << "read-only" << "cannot hold the folder of a run (Permission denied)";
    }
    void temporaryFolderThatCannotHoldIt() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        testsupport::IsolatedTemp isolated;  // puts TEMP back afterwards
        QTemporaryDir dir;
        const QString temp = dir.filePath("temp");
        if (kind == "file")
            Put(temp);
        else if (kind == "link")
            QVERIFY(QFile::link(dir.path(), temp));
        else if (kind == "read-only") {
            if (::geteuid() == 0)
                QSKIP("root writes into every folder");
            QVERIFY(QDir().mkdir(temp));
            QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0500) == 0);
        }
        qputenv("TEMP", QFile::encodeName(temp));
        try {
            runfolder::Create();
            QFAIL("no refusal");
        } catch (const errors::ErrorRecord& e) {
            QCOMPARE(e.number, int(errors::PathFileAccessError));
            QCOMPARE(e.description, QStringLiteral("The temporary folder %1 %2").arg(temp, reason));
        }
        QCOMPARE(RunFolders(dir.path()), QStringList());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Child mode: makes a run folder, says where, and holds it until it is killed.
    if (QCoreApplication::arguments().value(1) == QLatin1String("hold-run-folder")) {
        const runfolder::RunFolder folder = runfolder::Create();
        std::printf("%s\n", qPrintable(folder.path()));
        std::fflush(stdout);
        ::pause();
        return 0;
    }
    TestRunFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_run_folder.moc"
