// Shell open: the failure table, what goes to the desktop's opener, and batch files that run
// to their end before ShellOpenAndWait returns.

#include "platform/process_runner.h"
#include "platform/shell_open.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Offset that several rows add to the shell result. Rows 11, 27 and 31, the generic rows, and the
// rows where nothing takes the target expect B + r.
constexpr qint32 B = -2147220456;

// Returns true only if the file opened for writing and every byte was written, so a short write
// fails the QVERIFY around it.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

// Each slot that has a _data twin runs once per row. init runs before every such run and gives it
// a fresh temporary folder.
class TestShellOpen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void failureTable_data();
    void failureTable();
    void failedOpen_data();
    void failedOpen();
    void desktopOpen_data();
    void desktopOpen();
    void batchRunsToItsEnd_data();
    void batchRunsToItsEnd();
    void unreadableBatchFile();

private:
    // Reset in init before each run, so files written by one row never reach the next. Assigning a
    // new folder removes the previous one.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestShellOpen::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Rows map a shell result r to the number and text FailureFor must return. Some results share a
// number but keep their own wording: 0 and 8 give 7, 5 and 26 give 75, 29 and 30 give 285.
void TestShellOpen::failureTable_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    const QString generic =
        QStringLiteral("An error occurred occurred whilst trying to open or print the selected file.");
    QTest::newRow("0") << 0 << 7 << "Out of memory";
    QTest::newRow("2") << 2 << 53 << "File not found";
    QTest::newRow("3") << 3 << 76 << "Path not found";
    QTest::newRow("5") << 5 << 75 << "Path/file access error";
    QTest::newRow("8") << 8 << 7 << "Out of memory";
    QTest::newRow("11") << 11 << B + 11 << "The executable file is invalid or corrupt";
    QTest::newRow("26") << 26 << 75 << "A sharing violation occurred.";
    QTest::newRow("27") << 27 << B + 27 << "This file type does not have a valid file association.";
    QTest::newRow("28") << 28 << 286
                        << "The file could not be opened due to time out. Please try again in a moment.";
    QTest::newRow("29") << 29 << 285
                        << "The file could not be opened because the DDE transaction failed. Please try again in a moment.";
    QTest::newRow("30") << 30 << 285
                        << "The file could not be opened because the target application is busy. Please try again in a moment.";
    QTest::newRow("31") << 31 << B + 31 << "No application is associated with this file type.";
    QTest::newRow("32") << 32 << 48 << "The specified dynamic-link library was not found.";
    // Results with no row of their own get the generic text and B + r; for example, r = 4 expects
    // -2147220452.
    for (int r : {1, 4, 6, 7, 9, 10, 12, 13, 18, 24, 25})
        QTest::addRow("%d", r) << r << B + r << generic;
}

// All three fields are compared, so a mapping with the right number but the wrong text or source
// still fails.
void TestShellOpen::failureTable() {
    QFETCH(int, r);
    QFETCH(int, number);
    QFETCH(QString, description);
    const errors::ErrorRecord failure = shellopen::FailureFor(r);
    QCOMPARE(failure.number, number);
    QCOMPARE(failure.description, description);
    QCOMPARE(failure.source, QStringLiteral("platform_test_shell_open.GShell"));
}

void TestShellOpen::failedOpen_data() {
    QTest::addColumn<QString>("file");  // "@" stands for the temporary folder
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("hostAccepts");
    QTest::addColumn<int>("expected");
    const qint32 base = process::kErrorResultBase;
    QTest::newRow("missing file") << "@/missing.png" << "" << true << -2147221451;
    // A missing parent folder gives base + 76, which is distinct from the fixed code the row above
    // expects for a missing file in an existing folder.
    QTest::newRow("missing folder") << "@/no such/missing.png" << "" << true << base + 76;
    // A missing batch file gives base + 53. A missing folder, whether the batch file's own folder
    // or the working folder, gives base + 76.
    QTest::newRow("missing batch file") << "@/missing.bat" << "@" << true << base + 53;
    QTest::newRow("missing batch folder") << "@/gone/x.BAT" << "@" << true << base + 76;
    QTest::newRow("missing working folder") << "@/ok.bat" << "@/gone" << true << base + 76;
    // A string with an unknown scheme is treated as a file name, so it fails like a missing file
    // and never reaches the opener.
    QTest::newRow("unknown scheme is a file name") << "javascript:alert(1)" << "" << true << base + 53;
    QTest::newRow("nothing takes the file") << "@/ok.png" << "" << false << B + 31;
    QTest::newRow("nothing takes the address") << "https://example.org/" << "" << false << B + 31;
}

// ok.png and ok.bat are written before the call so that rows can tell existing targets from
// missing ones. When hostAccepts is true, the opener must not have been called at all.
void TestShellOpen::failedOpen() {
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(bool, hostAccepts);
    QFETCH(int, expected);
    file.replace(QLatin1Char('@'), dir_->path());
    directory.replace(QLatin1Char('@'), dir_->path());
    QVERIFY(WriteFile(dir_->filePath(QStringLiteral("ok.png")), "png"));
    QVERIFY(WriteFile(dir_->filePath(QStringLiteral("ok.bat")), "REM\r\n"));

    testsupport::ScriptedDialogs dialogs;
    dialogs::DialogHost host = dialogs.Host();
    // The replacement opener records the address and reports refusal; ShellOpenAndWait must turn
    // that refusal into B + 31.
    if (!hostAccepts)
        host.openUrl = [&dialogs](const QUrl& url) {
            dialogs.openedUrls << url.toString();
            return false;
        };
    QCOMPARE(shellopen::ShellOpenAndWait(host, file, 0, directory), expected);
    if (hostAccepts)
        QVERIFY(dialogs.openedUrls.isEmpty());
}

void TestShellOpen::desktopOpen_data() {
    QTest::addColumn<QString>("file");  // "@" stands for the temporary folder
    QTest::addColumn<int>("show");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expectedUrl");
    QTest::newRow("web address") << "https://example.org/a?b=1" << 0 << ""
                                 << "https://example.org/a?b=1";
    QTest::newRow("mail address") << "mailto:someone@example.org" << 7 << ""
                                  << "mailto:someone@example.org";
    QTest::newRow("explorer with a quoted address")
        << "explorer \"http://example.org/home page\"" << 2 << ""
        << "http://example.org/home page";
    QTest::newRow("explorer with a folder") << "EXPLORER @/sub folder" << -1 << ""
                                            << "file://@/sub folder";
    QTest::newRow("document, hidden, in a .exe folder")
        << "@/tools.exe/page.png" << 0 << "@" << "file://@/tools.exe/page.png";
    QTest::newRow("folder") << "@/sub folder" << 1 << "" << "file://@/sub folder";
}

void TestShellOpen::desktopOpen() {
    QFETCH(QString, file);
    QFETCH(int, show);
    QFETCH(QString, directory);
    QFETCH(QString, expectedUrl);
    file.replace(QLatin1Char('@'), dir_->path());
    directory.replace(QLatin1Char('@'), dir_->path());
    expectedUrl.replace(QLatin1Char('@'), dir_->path());
    // These make every file row point at something that exists, so the call succeeds and hands the
    // target on instead of failing.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sub folder")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("tools.exe")));
    QVERIFY(WriteFile(dir_->filePath(QStringLiteral("tools.exe/page.png")), "png"));

    testsupport::ScriptedDialogs dialogs;
    std::optional<errors::ErrorRecord> failure;
    const qint32 r = shellopen::ShellOpenDocument(dialogs.Host(), file, show, QString(), directory,
                                              QStringLiteral("open"), nullptr, &failure);
    // Success is a result above 32 with failure left unset, and the opener must be called exactly
    // once, with the expected address.
    QVERIFY(r > 32);
    QVERIFY(!failure);
    QCOMPARE(dialogs.openedUrls, QStringList{expectedUrl});

    // Nothing of its own to wait for.
    QCOMPARE(shellopen::ShellOpenAndWait(dialogs.Host(), file, show, directory), 0);
}

void TestShellOpen::batchRunsToItsEnd_data() {
    QTest::addColumn<bool>("ownFolder");  // no directory given: the batch file's own folder
    QTest::newRow("given working folder") << false;
    QTest::newRow("batch file's folder") << true;
}

void TestShellOpen::batchRunsToItsEnd() {
    QFETCH(bool, ownFolder);
    const QString batchFolder = dir_->filePath(QStringLiteral("batch files"));
    const QString workFolder = ownFolder ? batchFolder : dir_->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(batchFolder));
    QVERIFY(QDir().mkpath(workFolder));
    // The marker's name contains a space, so DEL only removes it if the quoted path arrives
    // intact.
    const QString marker = dir_->filePath(QStringLiteral("tiff_to_jpg marker.tmp"));
    QVERIFY(WriteFile(marker, "Pictavor\r\n"));
    const QString batchFile = batchFolder + QStringLiteral("/convert.bat");
    // Three lines: a slow command that writes out.txt, a DEL of the marker, and an exit with 3.
    // Getting 3 back, with out.txt present and the marker gone, shows that each line ran in the
    // working folder before the call returned.
    QVERIFY(WriteFile(batchFile, "/bin/sh -c \"sleep 0.3; echo done > out.txt\"\r\n"
                                 "DEL \"" + marker.toUtf8() + "\"\r\n"
                                 "/bin/sh -c \"exit 3\"\r\n"));

    testsupport::ScriptedDialogs dialogs;
    QCOMPARE(shellopen::ShellOpenAndWait(dialogs.Host(), batchFile, 0, ownFolder ? QString() : workFolder),
             3);
    QVERIFY(QFile::exists(workFolder + QStringLiteral("/out.txt")));
    QVERIFY(!QFile::exists(marker));
    QVERIFY(dialogs.openedUrls.isEmpty());
}

// Write-only permissions make the batch unreadable, and the call must return base + 75. Root can
// read the file anyway, so the test is skipped for root.
void TestShellOpen::unreadableBatchFile() {
    const QString batchFile = dir_->filePath(QStringLiteral("locked.bat"));
    QVERIFY(WriteFile(batchFile, "DEL x\r\n"));
    QVERIFY(QFile::setPermissions(batchFile, QFileDevice::WriteOwner));
    if (QFileInfo(batchFile).isReadable())
        QSKIP("this user reads every file (root)");
    testsupport::ScriptedDialogs dialogs;
    QCOMPARE(shellopen::ShellOpenAndWait(dialogs.Host(), batchFile, 0, dir_->path()),
             process::kErrorResultBase + 75);
}

QTEST_MAIN(TestShellOpen)
#include "test_shell_open.moc"
