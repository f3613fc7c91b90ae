// Batch files: line splitting, literal arguments, DEL, order of lines and the exit code.

#include "platform/batch_interpreter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Succeeds only when the file opens and every byte is written, so a short write counts as a
// failure; opening write-only replaces any earlier content.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool WriteExecutable(const QString& path, const QByteArray& content) {
    QFile file(path);
    // The content is written before the owner-execute bit is added to the existing permissions,
    // and `&&` skips the permission change if the write failed.
    return WriteFile(path, content)
           && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A path or argument quoted for a batch line ("\"" for a quote inside).
QByteArray Quoted(QString text) {
    // The parameter is taken by value, so replace() changes only the copy. For example, a"b
    // becomes "a\"b" with the outer quotes added.
    return "\"" + text.replace(QLatin1String("\""), QLatin1String("\\\"")).toUtf8() + "\"";
}

QStringList ReadLines(const QString& path) {
    QFile file(path);
    // A missing file gives one placeholder entry, so the comparison fails and names the path
    // instead of showing an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing %1>").arg(path)};
    // SkipEmptyParts drops the empty piece after the final newline, so "first\n" reads as
    // {"first"}.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// QtTest calls init() before each test function, so every test gets its own temporary folder and
// recorder script.
class TestBatchInterpreter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void splitLines_data();
    void splitLines();
    void argumentsReachTheProgramIntact();
    void linesRunInOrderAndDeleteFiles();
    void exitCode_data();
    void exitCode();
    void unreadableBatchFile();

private:
    // Runs content as a batch file in the work folder and waits for its end; nullptr when it
    // could not start or did not end.
    std::shared_ptr<batch::BatchRun> Run(const QByteArray& content);

    // Replacing this pointer destroys the previous QTemporaryDir, which removes that test's files.
    std::unique_ptr<QTemporaryDir> dir_;
    // The folder name contains a space, so the interpreter must cope with a working folder that
    // has a space in its path.
    QString work_;
    QString recorder_;  // writes its arguments, one a line, to args.txt in its current folder
};

void TestBatchInterpreter::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    work_ = dir_->filePath(QStringLiteral("work folder"));
    QVERIFY(QDir().mkpath(work_));
    recorder_ = dir_->filePath(QStringLiteral("record args.sh"));
    // The script writes args.txt into its current folder, so finding that file in work_ shows the
    // batch ran programs from the work folder.
    QVERIFY(WriteExecutable(recorder_,
                            "#!/bin/sh\nfor a do printf '%s\\n' \"$a\"; done > args.txt\n"));
}

std::shared_ptr<batch::BatchRun> TestBatchInterpreter::Run(const QByteArray& content) {
    // The batch file sits beside work_, not inside it, so the listing of work_ in
    // argumentsReachTheProgramIntact does not include it.
    const QString file = dir_->filePath(QStringLiteral("run.bat"));
    if (!WriteFile(file, content))
        return nullptr;
    auto run = batch::StartBatch(file, work_);
    // qWaitFor keeps the event loop running while it polls Finished, for up to 30 seconds.
    if (!run || !QTest::qWaitFor([&run] { return batch::Finished(*run); }, 30000))
        return nullptr;
    return run;
}

void TestBatchInterpreter::splitLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    // A final line ending produces a trailing empty line, while a file without one does not.
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b", ""};
    QTest::newRow("LF, no final end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("mixed, blank line") << QByteArray("a\r\n\nb\n") << QStringList{"a", "", "b", ""};
    QTest::newRow("UTF-8") << QByteArray("\"\xC3\xA9t\xC3\xA9.png\"\n")
                           << QStringList{"\"été.png\"", ""};
    // A line that is not valid UTF-8 keeps its place as an empty string, so the following lines
    // stay in order.
    QTest::newRow("broken UTF-8 line is dropped")
        << QByteArray("DEL \"a\xFF\"\nb") << QStringList{"", "b"};
    // The length has to be given explicitly: "DEL \"a" is 6 bytes, then NUL, b, quote, newline and
    // c make 11. Without it the array would end at the embedded NUL.
    QTest::newRow("NUL line is dropped") << QByteArray("DEL \"a\0b\"\nc", 11)
                                         << QStringList{"", "c"};
}

void TestBatchInterpreter::splitLines() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QCOMPARE(batch::SplitBatchLines(content), expected);
}

void TestBatchInterpreter::argumentsReachTheProgramIntact() {
    // Each of these would run something, or change the name, if a shell saw the line.
    const QStringList names{
        QStringLiteral("a \"quoted\" name.png"),
        QStringLiteral("$HOME $(touch x) `touch y`; touch z | cat & echo.tif"),
        QStringLiteral("%TEMP% * ? back\\slash\\ été 日本 ñ.bmp"),
    };
    QByteArray line = Quoted(recorder_);
    for (const QString& name : names)
        line += " " + Quoted(name);
    // The last argument is unquoted and the line ends in CR LF, which covers a plain word next to
    // quoted ones.
    line += " plain\r\n";

    const auto run = Run(line);
    QVERIFY(run);
    QCOMPARE(ReadLines(work_ + "/args.txt"), names + QStringList{"plain"});
    const QStringList stray = QDir(work_).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Nothing else may appear in work_. A shell would have created files x, y and z from the
    // second name.
    QCOMPARE(stray, QStringList{"args.txt"});  // no x, y or z from a shell
    QCOMPARE(batch::ExitCode(*run), 0);
}

void TestBatchInterpreter::linesRunInOrderAndDeleteFiles() {
    const QString marker = dir_->filePath(QStringLiteral("marker with spaces.tmp"));
    QVERIFY(WriteFile(marker, "Pictavor\r\n"));
    QVERIFY(WriteFile(work_ + "/relative.tmp", "x"));
    QVERIFY(WriteFile(work_ + "/target.txt", "kept"));
    QVERIFY(QFile::link(work_ + "/target.txt", work_ + "/link.txt"));
    QVERIFY(QDir(work_).mkdir(QStringLiteral("folder.tmp")));

    // The `@` prefix is stripped. A rem line runs nothing, and an unknown program does not stop
    // the batch. DEL works in any case and takes several names; deleting missing.tmp and
    // folder.tmp does not prevent link.txt from being removed.
    const QByteArray content =
        "@REM the tool line, then the cleanup\r\n"
        "\r\n"
        "@" + Quoted(recorder_) + " first\r\n"
        "/bin/cp args.txt copy.txt\r\n"            // sees the first line's file
        "rem " + Quoted(recorder_) + " never\r\n"
        "/no/such/tool " + Quoted(marker) + "\r\n"  // skipped, the batch goes on
        "DEL " + Quoted(marker) + "\r\n"
        "del relative.tmp \"missing.tmp\" folder.tmp link.txt\r\n";
    const auto run = Run(content);
    QVERIFY(run);

    QCOMPARE(ReadLines(work_ + "/copy.txt"), QStringList{"first"});
    // The file still holds only "first", which shows that the rem line did not run the recorder
    // again.
    QCOMPARE(ReadLines(work_ + "/args.txt"), QStringList{"first"});
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!QFile::exists(work_ + "/relative.tmp"));
    // isSymLink is used because exists() follows the link and would still see target.txt.
    QVERIFY(!QFileInfo(work_ + "/link.txt").isSymLink());
    QVERIFY(QFile::exists(work_ + "/target.txt"));  // a link goes, not what it points at
    // DEL leaves the folder in place.
    QVERIFY(QFileInfo(work_ + "/folder.tmp").isDir());
}

void TestBatchInterpreter::exitCode_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("errorLine");  // the last program line's last line on standard error
    QTest::newRow("last program line")
        << QByteArray("/bin/sh -c \"echo early >&2; echo 'tool: it failed ' >&2; echo >&2; exit 3\"\nDEL x\n") << 3
        << "tool: it failed";
    QTest::newRow("a later line replaces it")
        << QByteArray("/bin/sh -c \"echo said >&2; exit 3\"\n/bin/true\n") << 0 << "";
    QTest::newRow("no program line") << QByteArray("REM nothing\nDEL x\n") << 0 << "";
    QTest::newRow("empty file") << QByteArray() << 0 << "";
    QTest::newRow("program not found") << QByteArray("/bin/true\nno-such-tool-here\n") << 127 << "";
    QTest::newRow("not executable") << QByteArray("/bin/true\n/dev/null\n") << 126 << "";
    // 137 is 128 plus 9, the number of SIGKILL, following the shell convention; 127 and 126 above
    // follow the same convention for a program that is not found and one that cannot be executed.
    QTest::newRow("ended by a signal") << QByteArray("/bin/sh -c \"kill -KILL $$\"\n") << 137 << "";
}

void TestBatchInterpreter::exitCode() {
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFETCH(QString, errorLine);
    const auto run = Run(content);
    QVERIFY(run);
    QCOMPARE(batch::ExitCode(*run), expected);
    QCOMPARE(batch::ErrorLine(*run), errorLine);
}

void TestBatchInterpreter::unreadableBatchFile() {
    QVERIFY(!batch::StartBatch(dir_->filePath(QStringLiteral("missing.bat")), work_));
    QVERIFY(!batch::StartBatch(work_, work_));  // a folder

    const QString huge = dir_->filePath(QStringLiteral("huge.bat"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file only has to be one byte over the limit. Its zero bytes are never run, because
    // StartBatch rejects the file on its size alone.
    QVERIFY(file.resize(batch::kMaxBatchFileBytes + 1));
    file.close();
    QVERIFY(!batch::StartBatch(huge, work_));
}

QTEST_MAIN(TestBatchInterpreter)
#include "test_batch_interpreter.moc"
