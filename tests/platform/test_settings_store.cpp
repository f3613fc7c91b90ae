// The settings store: defaults, exact round trips, the text forms of Booleans and numbers, and
// several processes writing at once.

#include "picture/error_record.h"
#include "platform/settings_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

namespace {

// The application and section names as QStrings, shared by every test and by the writer children.
const QString kApp = QString::fromLatin1(settings::kAppName);
const QString kSection = QString::fromLatin1(settings::kSection);

// Child mode: writes count values under key and one key of its own per write, each write
// synced, into the store folder given.
int RunWriter(const QStringList& args) {
    // In args, index 0 is the program and 1 is --writer; the folder, name, key and count follow.
    const QString folder = args.value(2);
    const QString name = args.value(3);
    const QString key = args.value(4);
    const int count = args.value(5).toInt();
    // Points the native user-scope store at the folder given, so the child writes into the
    // parent's isolated store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    for (int i = 0; i < count; ++i) {
        // Each round overwrites the shared key with name plus i, so the value left at the end is
        // name plus count - 1.
        settings::SaveSetting(kApp, kSection, key, name + QString::number(i));
        // Each round also adds a key unique to this child and round. A missing one would show that
        // another process's save overwrote this write.
        settings::SaveSetting(kApp, kSection, name + QStringLiteral("_") + QString::number(i), QStringLiteral("x"));
    }
    return 0;
}

// Runs f and returns the number of the ErrorRecord it raised, or 0 when it raised none. Exceptions
// of any other type pass through.
qint32 RaisedNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const errors::ErrorRecord& error) {
        return error.number;
    }
    return 0;
}

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void missingKeyGivesTheDefault() {
        testsupport::IsolatedSettings store;
        QCOMPARE(settings::GetSetting(kApp, kSection, QStringLiteral("Slider1"), QStringLiteral("85")),
                 QStringLiteral("85"));
        // An empty default comes back as an empty text.
        QCOMPARE(settings::GetSetting(kApp, kSection, QStringLiteral("LastFolderDot"), QString()), QString());
        // A stored empty text is a value, not a missing key.
        settings::SaveSetting(kApp, kSection, QStringLiteral("Text1"), QString());
        // The default is ignored once the key holds an empty value.
        QCOMPARE(settings::GetSetting(kApp, kSection, QStringLiteral("Text1"), QStringLiteral("/desk/")),
                 QString());
    }

    // The rows cover texts that an INI store treats specially (a leading @, commas, quotes,
    // backslashes, line breaks, letters outside Latin, a long value), and each must come back
    // unchanged.
    void valuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("folder") << "/home/ann/Pictures/";
        QTest::newRow("blanks kept") << "  /out dir/  ";
        QTest::newRow("commas and quotes") << "a, b, \"c\"; d=e";
        QTest::newRow("leading at sign") << "@Variant(x)";
        QTest::newRow("backslashes") << "C:\\Photos\\";
        QTest::newRow("line breaks") << "one\ntwo\r\n";
        QTest::newRow("not Latin") << QString::fromUtf8("/home/\xc3\xa9t\xc3\xa9/\xe5\x86\x99\xe7\x9c\x9f/");
        QTest::newRow("long") << QString(5000, u'z');
    }
    void valuesComeBackExactly() {
        QFETCH(QString, value);
        testsupport::IsolatedSettings store;
        settings::SaveSetting(kApp, kSection, QStringLiteral("Text1"), value);
        QCOMPARE(settings::GetSetting(kApp, kSection, QStringLiteral("Text1"), QString()), value);
        // What reached the disk reads back the same in a store object of its own.
        QSettings fresh(settings::StoreFileName(kApp), QSettings::IniFormat);
        QCOMPARE(fresh.value(kSection + QStringLiteral("/Text1")).toString(), value);
    }

    void storeLivesInTheApplicationsFileUnderTheSection() {
        testsupport::IsolatedSettings store;
        settings::SaveSetting(kApp, kSection, QStringLiteral("Option1"), settings::BooleanText(false));
        // The store is a .conf file named after the application, in the store's folder. It is an
        // INI file in which the section is a group and Booleans are written as False and True.
        QCOMPARE(settings::StoreFileName(kApp), store.dir.path() + QStringLiteral("/Veskadorn.conf"));
        QFile file(settings::StoreFileName(kApp));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The file's actual text is given as the failure message, so it can be read when the check
        // fails.
        QVERIFY2(text.contains("[Pictavor]\nOption1=False\n"), text.constData());
    }

    void storeThatCannotBeWrittenIsQuiet() {
        // A failed save logs one warning starting "Settings could not be stored" instead of
        // raising. ignoreMessage also makes the test fail if that warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Settings could not be stored")));
        QTemporaryDir dir;
        const QString blocked = dir.path() + QStringLiteral("/not-a-folder");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));  // a file where the store's folder should be
        file.close();
        // The store's folder path names a file, so no store file can be created under it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
        settings::SaveSetting(kApp, kSection, QStringLiteral("Slider1"), QStringLiteral("70"));
        // Nothing is kept: the program goes on with what its controls show, the next run with
        // the defaults.
        QVERIFY(!QFileInfo(settings::StoreFileName(kApp)).exists());
        QCOMPARE(settings::GetSetting(kApp, kSection, QStringLiteral("Slider1"), QStringLiteral("85")),
                 QStringLiteral("85"));
    }

    void booleanTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 type mismatch
        // Words are compared without regard to case.
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("FALSE") << "FALSE" << 0;
        QTest::newRow("true") << "true" << 1;
        // Numbers count as Booleans: any nonzero value, -1 and 0.5 included, is true, and zero in
        // any form is false.
        QTest::newRow("default 1") << "1" << 1;
        QTest::newRow("default 0") << "0" << 0;
        QTest::newRow("minus one") << "-1" << 1;
        // Blanks around the word are trimmed.
        QTest::newRow("blanks") << " False " << 0;
        QTest::newRow("fraction") << "0.5" << 1;
        QTest::newRow("zero fraction") << "0.0" << 0;
        // Any other word, an empty text or a number followed by letters raises TypeMismatch.
        QTest::newRow("word") << "yes" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("number and text") << "1x" << -1;
    }
    void booleanTexts() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        bool value = false;
        const qint32 raised = RaisedNumber([&] { value = settings::ToBoolean(text); });
        if (expected < 0) {
            QCOMPARE(raised, errors::TypeMismatch);
        } else {
            QCOMPARE(raised, 0);
            QCOMPARE(value, expected == 1);
        }
        // A value read from a text comes back unchanged when written with BooleanText and read
        // again.
        if (expected >= 0)
            QCOMPARE(settings::ToBoolean(settings::BooleanText(value)), value);
    }

    void wholeNumberTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("error");
        QTest::newRow("85") << "85" << 85 << 0;
        // Blanks and leading zeros are allowed. A fraction is not and raises TypeMismatch instead
        // of rounding.
        QTest::newRow("blanks") << " 100 " << 100 << 0;
        QTest::newRow("leading zeros") << "007" << 7 << 0;
        QTest::newRow("negative") << "-3" << -3 << 0;
        QTest::newRow("letters") << "abc" << 0 << int(errors::TypeMismatch);
        QTest::newRow("fraction") << "85.5" << 0 << int(errors::TypeMismatch);
        QTest::newRow("empty") << "" << 0 << int(errors::TypeMismatch);
        // A number beyond the 32-bit range raises error number 6 rather than TypeMismatch.
        QTest::newRow("too big") << "99999999999" << 0 << 6;
    }
    void wholeNumberTexts() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(int, error);
        qint32 value = 0;
        QCOMPARE(RaisedNumber([&] { value = settings::ToWholeNumber(text); }), error);
        if (!error)
            QCOMPARE(value, expected);
    }

    // Three child processes run RunWriter on the same store at once, each doing 60 rounds of two
    // synced writes.
    void concurrentWritersLoseNothing() {
        testsupport::IsolatedSettings store;
        constexpr int kWrites = 60;
        QList<QProcess*> writers;
        const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList keys{QStringLiteral("Text1"), QStringLiteral("Slider1"), QStringLiteral("LastFolderDot")};
        for (int i = 0; i < names.size(); ++i) {
            // Parented to the test object, so the QProcess objects are deleted with it.
            auto* writer = new QProcess(this);
            writer->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--writer"), store.dir.path(), names[i], keys[i], QString::number(kWrites)});
            writers << writer;
        }
        for (QProcess* writer : writers) {
            // Each writer gets up to two minutes and must exit normally with code 0.
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        // Read straight from the file, after every writer has ended.
        QSettings result(settings::StoreFileName(kApp), QSettings::IniFormat);
        QCOMPARE(result.status(), QSettings::NoError);
        for (int i = 0; i < names.size(); ++i) {
            // Each shared key holds its writer's last value, and every per-round key of every
            // writer is present, so no process's save dropped another's write.
            QCOMPARE(result.value(kSection + u'/' + keys[i]).toString(), names[i] + QString::number(kWrites - 1));
            for (int n = 0; n < kWrites; ++n)
                QVERIFY2(result.contains(kSection + u'/' + names[i] + u'_' + QString::number(n)),
                         qPrintable(names[i] + QString::number(n)));
        }
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // When started with --writer, the same executable acts as a writer child instead of running
    // the tests.
    if (args.value(1) == QLatin1String("--writer"))
        return RunWriter(args);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_store.moc"
