// The desktop trash: a user whose data folder does not exist yet still has a trash; where none
// can be made, the file stays and the reason is raised.

#include "picture/error_record.h"
#include "platform/trash.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

void Put(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("camera picture");
}

}  // namespace

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    // A fresh account: HOME exists, ~/.local/share does not. The file goes to ~/.local/share/Trash,
    // and the folders made for it are the user's alone.
    void madeInAFreshAccount() {
        testsupport::IsolatedTrash isolated;
        const QString home = isolated.dir.path() + "/home";
        qunsetenv("XDG_DATA_HOME");
        const QString file = isolated.dir.path() + "/DSC_0001.jpg";
        Put(file);

        trash::MoveToTrash(file);

        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(QFileInfo::exists(home + "/.local/share/Trash/files/DSC_0001.jpg"));
        QVERIFY(QFileInfo::exists(home + "/.local/share/Trash/info/DSC_0001.jpg.trashinfo"));
        for (const QString& folder : {home + "/.local", home + "/.local/share"}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
        }
    }

    // The data folder would lie below a plain file: no trash, the file is where it was.
    void noTrashKeepsTheFile() {
        testsupport::IsolatedTrash isolated;
        const QString plain = isolated.dir.path() + "/plain";
        Put(plain);
        qputenv("XDG_DATA_HOME", QFile::encodeName(plain + "/data"));
        const QString file = isolated.dir.path() + "/DSC_0001.jpg";
        Put(file);

        try {
            trash::MoveToTrash(file);
            QFAIL("no error raised");
        } catch (const errors::ErrorRecord& error) {
            QVERIFY2(error.description.startsWith("Cannot move " + file + " to the trash: "),
                     qPrintable(error.description));
        }
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("camera picture"));
        QVERIFY(!QFileInfo::exists("files") && !QFileInfo::exists("info"));
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
