// Command-line splitting, the progress animation of the wait (on simulated polls) and real
// program runs.

#include "platform/process_runner.h"
#include "platform/process_wait.h"
#include "platform/progress_bar.h"

#include <QDynamicPropertyChangeEvent>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records every change of the progress bar's text and value, in order.
class ProgressLog : public QObject {
public:
    // Filtering starts at construction, so only changes made after it are recorded. The "before
    // the run" text set earlier is not logged.
    explicit ProgressLog(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    QStringList texts;
    QList<int> values;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The log relies on the progress helpers keeping text and value as dynamic properties on
        // the bar. Each change then arrives as a DynamicPropertyChange event carrying the
        // property's name.
        if (watched == bar_ && event->type() == QEvent::DynamicPropertyChange) {
            const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
            if (name == "pictavorText")
                texts << progress::Text(bar_);
            else if (name == "pictavorValue")
                values << progress::Value(bar_);
        }
        // Returning false lets the bar handle every event as usual; the log only watches.
        return false;
    }

private:
    QProgressBar* bar_;
};

bool WriteExecutable(const QString& path, const QByteArray& content) {
    QFile file(path);
    // Fails when the file cannot be opened or when fewer bytes were written than given.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // Adds the owner's execute bit to the permissions the file already has, so the script can be
    // started directly through its #! line.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void splitCommandLine_data();
    void splitCommandLine();
    void windowStyle();
    void waitAnimatesProgress_data();
    void waitAnimatesProgress();
    void runAndWaitResult_data();
    void runAndWaitResult();
    void runAndWaitPassesArgumentsLiterally();
    void runAndWaitKeepsWhatTheProgramSaid();

private:
    QTemporaryDir dir_;
};

// Creates an empty plain.txt without execute permission, which the "not executable" row of
// runAndWaitResult uses.
void TestProcessRunner::initTestCase() {
    QVERIFY(dir_.isValid());
    QFile plain(dir_.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
}

void TestProcessRunner::splitCommandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("blanks and tabs") << "  a\tb   c  " << QStringList{"a", "b", "c"};
    QTest::newRow("quotes group") << R"("/t/my tool" -q 85 "x y.png")"
                                  << QStringList{"/t/my tool", "-q", "85", "x y.png"};
    QTest::newRow("quotes inside a word") << R"(a"b c"d e)" << QStringList{"ab cd", "e"};
    QTest::newRow("empty quoted argument") << R"(a "" b)" << QStringList{"a", "", "b"};
    // A backslash escapes a quote both inside and outside quotes. Pairs of backslashes before a
    // quote become one backslash each, while backslashes not followed by a quote are kept as they
    // are, as the next rows show.
    QTest::newRow("escaped quote") << R"(a\"b "c\"d")" << QStringList{"a\"b", "c\"d"};
    QTest::newRow("even backslashes before a quote") << R"("a\\" b)" << QStringList{"a\\", "b"};
    QTest::newRow("odd backslashes before a quote") << R"(a\\\"b)" << QStringList{"a\\\"b"};
    QTest::newRow("backslashes elsewhere are literal") << R"(a\\b c\)" << QStringList{"a\\\\b", "c\\"};
    // Inside quotes a doubled quote gives one literal quote and the quoting goes on, so "a""b c"
    // becomes the single argument a"b c.
    QTest::newRow("doubled quote inside quotes") << R"("a""b c" d)" << QStringList{"a\"b c", "d"};
    QTest::newRow("unclosed quote runs to the end") << R"(a "b c)" << QStringList{"a", "b c"};
    // No shell is involved: $, backticks, ;, | and & are ordinary characters, and parentheses
    // split only where blanks are.
    QTest::newRow("shell characters are ordinary")
        << "x $(touch y) `id` ; | & * $HOME %TEMP%"
        << QStringList{"x", "$(touch", "y)", "`id`", ";", "|", "&", "*", "$HOME", "%TEMP%"};
    QTest::newRow("non-ASCII") << QStringLiteral("\"été 日本.png\" ñ") << QStringList{"été 日本.png", "ñ"};
    // An empty or blank line gives no arguments at all, not one empty argument.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << "   " << QStringList{};
}

void TestProcessRunner::splitCommandLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(process::SplitCommandLine(line), expected);
}

void TestProcessRunner::windowStyle() {
    // 0 and 5 are kept, while no style, -1 and 7 all give 6.
    QCOMPARE(process::NormaliseWindowStyle(std::nullopt), 6);
    QCOMPARE(process::NormaliseWindowStyle(-1), 6);
    QCOMPARE(process::NormaliseWindowStyle(7), 6);
    QCOMPARE(process::NormaliseWindowStyle(0), 0);
    QCOMPARE(process::NormaliseWindowStyle(5), 5);
}

void TestProcessRunner::waitAnimatesProgress_data() {
    QTest::addColumn<bool>("withControl");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("polls");  // the process ends during this many waits
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firstCounterText");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("finalText");

    // The rows follow step = R(10 / count) and limit = R(base + 100 / count - step), with a count
    // of 0 taken as 1. Twenty files give a step of R(0.5) = 0, so the value never moves, and a
    // count of 0 gives a step of 10. From the 50th wait on, every wait also writes the status
    // followed by "Please wait.. n". The status, or "Progress Bar" when there is none, is written
    // last.
    const QString status = QStringLiteral("Processing: a.png");
    const QString counter = QStringLiteral("Processing: a.png, Please wait.. 0");
    // step R(2.5) = 2, limit R(25 + 25 - 2) = 48; the value moves at polls 50, 200, 350, ...
    QTest::newRow("four files") << true << 4 << 25 << status << 400 << 0 << counter
                                << QList<int>{25, 27, 29} << status;
    QTest::newRow("value stops at the limit")
        << true << 4 << 25 << status << 2000 << 1 << counter
        << QList<int>{25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 48} << status;
    // step R(1.25) = 1, limit R(12.5 + 1 - 1) = 12 (half to even, not 13).
    QTest::newRow("no status text, limit ties to even")
        << true << 8 << 1 << QString() << 2100 << 0 << QStringLiteral("Please wait.. 0")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QStringLiteral("Progress Bar");
    QTest::newRow("twenty files: step 0") << true << 20 << 40 << status << 400 << 0 << counter
                                          << QList<int>{40} << status;
    QTest::newRow("item count 0 counts as 1") << true << 0 << 0 << status << 400 << 0 << counter
                                              << QList<int>{0, 10, 20} << status;
    // The process ends at the third wait, before the 50th, so no counter or value change is
    // written, only the final text.
    QTest::newRow("ends before the counter shows")
        << true << 4 << 25 << status << 3 << 259 << QString() << QList<int>{} << status;
    // With zero polls the first check already finds an exit code, so no wait happens at all.
    QTest::newRow("already ended") << true << 4 << 25 << QString() << 0 << 2 << QString()
                                   << QList<int>{} << QStringLiteral("Progress Bar");
    // Without a control the wait still returns the exit code, but it touches no bar.
    QTest::newRow("no control") << false << 4 << 25 << status << 400 << 9 << QString()
                                << QList<int>{} << QString();
}

void TestProcessRunner::waitAnimatesProgress() {
    QFETCH(bool, withControl);
    QFETCH(int, count);
    QFETCH(int, base);
    QFETCH(QString, status);
    QFETCH(int, polls);
    QFETCH(int, code);
    QFETCH(QString, firstCounterText);
    QFETCH(QList<int>, values);
    QFETCH(QString, finalText);

    QProgressBar bar;
    progress::SetText(&bar, QStringLiteral("before the run"));
    ProgressLog log(&bar);
    // The control is null in the "no control" row, so nothing on the bar may change there.
    const process::ProgressContext context{withControl ? &bar : nullptr, status, base, count};

    int waits = 0;
    // Simulated poll: only calls with a positive timeout count as waits. From the polls-th wait
    // on, it reports the row's exit code.
    const process::PollStep poll = [&](int timeoutMs) -> std::optional<qint32> {
        if (timeoutMs > 0)
            ++waits;
        return waits >= polls ? std::optional<qint32>(code) : std::nullopt;
    };
    QCOMPARE(process::WaitWithProgress(poll, context, [] {}), code);
    QCOMPARE(waits, polls);  // no further wait once the process has ended

    if (!withControl) {
        QVERIFY(log.texts.isEmpty());
        QVERIFY(log.values.isEmpty());
        return;
    }
    QCOMPARE(log.values, values);
    // One counter text is written at each wait from the 50th on. For example, 400 polls give 351
    // counter texts plus the final one.
    const int counters = std::max(0, polls - 49);
    QCOMPARE(log.texts.size(), counters + 1);
    if (counters > 0) {
        QCOMPARE(log.texts.first(), firstCounterText);
        // Drops the trailing 0, so that each wait's counter number can be appended in turn.
        const QString prefix = firstCounterText.chopped(1);
        for (int i = 0; i < counters; ++i)
            QCOMPARE(log.texts[i], prefix + QString::number(i));
    }
    QCOMPARE(log.texts.last(), finalText);
}

void TestProcessRunner::runAndWaitResult_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("expected");

    // Failed starts come back as kErrorResultBase plus a number. The test below treats results
    // below zero as failed starts, and these rows expect such results.
    const qint32 base = process::kErrorResultBase;
    QTest::newRow("exit code") << R"(/bin/sh -c "exit 7")" << 7;
    QTest::newRow("program from PATH") << "true" << 0;
    // A program killed by a signal gives 128 plus the signal number, here 9 for KILL.
    QTest::newRow("ended by a signal") << R"(/bin/sh -c "kill -KILL $$")" << 128 + 9;
    QTest::newRow("missing program") << "/no/such/dir/tool -q 85" << base + 53;
    QTest::newRow("missing from PATH") << "pictavor-no-such-tool x" << base + 53;
    // Quoted, so the path stays one argument even if the temporary folder's path contains blanks.
    QTest::newRow("not executable") << "\"" + dir_.filePath(QStringLiteral("plain.txt")) + "\""
                                    << base + 70;
    QTest::newRow("a folder") << dir_.path() << base + 70;
    // A line made only of blanks has no program to start.
    QTest::newRow("empty command line") << "  " << base + 5;
}

void TestProcessRunner::runAndWaitResult() {
    QFETCH(QString, commandLine);
    QFETCH(int, expected);

    QProgressBar bar;
    progress::SetText(&bar, QStringLiteral("before the run"));
    ProgressLog log(&bar);
    const process::ProgressContext context{&bar, QStringLiteral("Converting"), 30, 2};

    QCOMPARE(process::RunAndWait(commandLine, 0, context), expected);
    // A run that starts writes no progress value and leaves only the context's status text on the
    // bar.
    QVERIFY(log.values.isEmpty());
    if (expected < 0)
        QVERIFY(log.texts.isEmpty());  // a failed start leaves the control alone
    else
        QCOMPARE(log.texts, QStringList{QStringLiteral("Converting")});
}

void TestProcessRunner::runAndWaitPassesArgumentsLiterally() {
    const QString script = dir_.filePath(QStringLiteral("record args.sh"));
    // The script writes each argument it receives on its own line, into a file named after its own
    // path plus .out.
    QVERIFY(WriteExecutable(script, "#!/bin/sh\nfor a do printf '%s\\n' \"$a\"; done > \"$0.out\"\n"));
    const QString trap = dir_.filePath(QStringLiteral("trap"));
    // Each of these arguments would create a trap file if a shell interpreted it.
    const QStringList arguments{
        QStringLiteral("$(touch %1-1)").arg(trap),
        QStringLiteral("`touch %1-2`").arg(trap),
        QStringLiteral("; touch %1-3 | touch %1-4 & touch %1-5").arg(trap),
        QStringLiteral("say \"hi\" $HOME * é 日本"),
    };
    QString line = "\"" + script + "\"";
    // argument is taken by value, so escaping its quotes does not change the list that is compared
    // later.
    for (QString argument : arguments)
        line += " \"" + argument.replace(QLatin1String("\""), QLatin1String("\\\"")) + "\"";

    // No window style and an empty progress context, so no control is involved.
    QCOMPARE(process::RunAndWait(line, std::nullopt, {}), 0);

    QFile out(script + ".out");
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Non-ASCII arguments must come through as UTF-8, and the lines read back must equal the list
    // sent, in order.
    QCOMPARE(QString::fromUtf8(out.readAll()).split('\n', Qt::SkipEmptyParts), arguments);
    // None of the trap files may exist, which shows that no shell ran.
    for (int i = 1; i <= 5; ++i)
        QVERIFY2(!QFile::exists(trap + "-" + QString::number(i)), "a shell ran");
}

// The program's output and its last line on standard error, kept within bounds however much it
// writes.
void TestProcessRunner::runAndWaitKeepsWhatTheProgramSaid() {
    const QString script = dir_.filePath(QStringLiteral("talker.sh"));
    // The script prints 3 on standard output and 300000 x's on standard error. It then writes the
    // error line between blank lines, prints 300000 y's on standard output, and exits with 4.
    QVERIFY(WriteExecutable(script, "#!/bin/sh\necho 3\nhead -c 300000 /dev/zero | tr '\\0' x >&2\n"
                                    "printf '\\ntalker: %s: it went wrong\\n\\n' \"$1\" >&2\n"
                                    "head -c 300000 /dev/zero | tr '\\0' y\nexit 4\n"));
    process::Captured said;
    QCOMPARE(process::RunAndWait("\"" + script + "\" input.png", 0, {}, &said), 4);
    // Output is kept from its beginning up to kMaxCapturedBytes, and the surplus y's are dropped.
    QVERIFY(said.output.startsWith("3\nyyy"));
    QCOMPARE(said.output.size(), process::kMaxCapturedBytes);
    // errorLine is the last line of standard error that holds text, without its line break. The
    // trailing blank line and the long run of x's before it do not count.
    QCOMPARE(said.errorLine, QStringLiteral("talker: input.png: it went wrong"));

    process::Captured none;
    // A program that never started leaves errorLine empty.
    QCOMPARE(process::RunAndWait(QStringLiteral("/no/such/tool"), 0, {}, &none), process::kErrorResultBase + 53);
    QCOMPARE(none.errorLine, QString());
}

QTEST_MAIN(TestProcessRunner)
#include "test_process_runner.moc"
