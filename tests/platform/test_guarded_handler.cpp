/*
 * Checks that a guarded handler runs numbered steps in order and turns an exception thrown inside
 * a step into one exclamation message box, shown through scripted dialogs, and then lets the
 * caller go on with the next step. The box gives the error's description, the handler's tag and
 * the number passed with the failing step, and the handler keeps that number as its last line.
 */
#include "platform/guarded_handler.h"
#include "support/test_support.h"

#include <QTest>

class TestGuardedHandler : public QObject {
    Q_OBJECT

private slots:
    void failingStatementShowsBoxAndHandlerGoesOn() {
        testsupport::ScriptedDialogs dialogs;
        const dialogs::DialogHost host = dialogs.Host();
        guard::GuardedHandler handler(host, QStringLiteral("Jorvane2021/08/31.Form1.Form_Load"));
        QStringList ran;
        // Do returns true when the statement ran to its end and false when it threw. At 102 the
        // throw stops the lambda before its second statement, so "never" is not recorded.
        QVERIFY(handler.Do(100, [&] { ran << "100"; }));
        QVERIFY(!handler.Do(102, [&] { errors::Raise(errors::FileNotFound); ran << "never"; }));
        QVERIFY(handler.Do(104, [&] { ran << "104"; }));
        QCOMPARE(ran, (QStringList{"100", "104"}));
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        const dialogs::MessageBoxRequest& box = dialogs.shownBoxes.first();
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, dialogs::Icon::Exclamation);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        QCOMPARE(box.text, QStringLiteral("File not found\r\nin Jorvane2021/08/31.Form1.Form_Load at line 102\r\r"
                                          "Please email screenshot of this message to support@pictavor.org"));
    }

    void failingTestEntersWhatItGuards() {
        testsupport::ScriptedDialogs dialogs;
        const dialogs::DialogHost host = dialogs.Host();
        guard::GuardedHandler handler(host, QStringLiteral("tag"));
        // When the guarded test itself throws, If returns true, so the branch it guards is
        // entered. The failure is still reported in a box.
        QVERIFY(handler.If(106, [] () -> bool { errors::Raise(errors::TypeMismatch); }));
        QVERIFY(!handler.If(108, [] { return false; }));
        QVERIFY(handler.If(110, [] { return true; }));
        QCOMPARE(dialogs.shownBoxes.size(), 1);
        QVERIFY(dialogs.shownBoxes.first().text.startsWith(QStringLiteral("Type mismatch\r\nin tag at line 106\r\r")));
    }

    void foreignExceptionsAreReportedToo() {
        testsupport::ScriptedDialogs dialogs;
        const dialogs::DialogHost host = dialogs.Host();
        guard::GuardedHandler handler(host, QStringLiteral("tag"));
        // Exceptions from outside the program's own error set are reported too. bad_alloc gets a
        // fixed description, and any other std::exception gets its what() text.
        QVERIFY(!handler.Do(100, [] { throw std::bad_alloc(); }));
        QVERIFY(!handler.Do(102, [] { throw std::runtime_error("broken"); }));
        QCOMPARE(dialogs.shownBoxes.size(), 2);
        QVERIFY(dialogs.shownBoxes[0].text.startsWith(QStringLiteral("Out of memory\r\n")));
        QVERIFY(dialogs.shownBoxes[1].text.startsWith(QStringLiteral("broken\r\n")));
        // LastLine holds the number of the most recent step, here 102, even though that step
        // failed.
        QCOMPARE(handler.LastLine(), 102);
    }
};

QTEST_GUILESS_MAIN(TestGuardedHandler)
#include "test_guarded_handler.moc"
