// The hand pointer from "HAND-M.CUR" and the pointer rules: a hand over the push buttons, the
// default pointer over the background, frames, options and text box, and the hourglass kept.

#include "picture/cursor_file.h"
#include "shell/form1.h"
#include "support/shell_support.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QtEndian>

using testsupport::IsolatedSettings;
using testsupport::ScriptedDialogs;

namespace {

// A one-entry 32-bit .CUR file: a filled square with its hot spot at (hotX, hotY).
QByteArray MakeCursorFile(int size, int hotX, int hotY) {
    // The bitmap part: a 40-byte header, the pixel rows and the transparency mask, in that order.
    QByteArray image;
    // Both writers append little-endian, low byte first, as the .CUR format requires.
    auto put16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray& out, quint32 v) { put16(out, v & 0xFFFF); put16(out, v >> 16); };
    // Header size 40, width, height doubled because the height covers both the pixel rows and the
    // mask, one plane and 32 bits per pixel.
    put32(image, 40); put32(image, size); put32(image, size * 2); put16(image, 1); put16(image, 32);
    // The six remaining header fields are left zero.
    for (int i = 0; i < 6; ++i) put32(image, 0);
    // size×size pixels of four bytes each, all the same colour, so the square is filled.
    for (int i = 0; i < size * size; ++i) image.append("\x20\x40\xC0\xFF", 4);
    // The mask has one bit per pixel with rows padded to 32 bits: for size 24, 24 rows × 1 word ×
    // 4 bytes = 96 zero bytes.
    image.append(QByteArray(size * ((size + 31) / 32) * 4, '\0'));
    QByteArray file;
    // The directory header: reserved 0, type 2 for a cursor, one entry.
    put16(file, 0); put16(file, 2); put16(file, 1);
    file.append(char(size)).append(char(size)).append('\0').append('\0');
    // The bitmap starts at offset 22, right after the 6-byte directory header and the one 16-byte
    // entry.
    put16(file, hotX); put16(file, hotY); put32(file, image.size()); put32(file, 22);
    return file + image;
}

// Sends a synthetic move straight to the widget with both local and global positions, so the
// pointer rules run without moving a real pointer.
void MoveOver(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void MoveOver(QWidget* widget) { MoveOver(widget, widget->rect().center()); }

// What the window shows: the default pointer (and a custom pointer without an image) is the
// arrow.
enum class Shown { Arrow, Hand, Hourglass, Other };

// A bitmap cursor can only be the hand here, since the hand is the only pointer loaded from an
// image file.
Shown PointerOf(const Form1& form) {
    switch (form.cursor().shape()) {
    case Qt::ArrowCursor: return Shown::Arrow;
    case Qt::BitmapCursor: return Shown::Hand;
    case Qt::WaitCursor: return Shown::Hourglass;
    default: return Shown::Other;
    }
}

}  // namespace

class TestPointerRules : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase with a 24×24 cursor whose hot spot is (5, 9).
    QTemporaryDir withHand;
    QTemporaryDir withoutHand;

private slots:
    void initTestCase() {
        QFile file(withHand.path() + QStringLiteral("/HAND-M.CUR"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(MakeCursorFile(24, 5, 9));
    }

    void handLoadedWithItsHotSpot() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, withHand.path());
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        // The form keeps the loaded image and hot spot, and hovering a push button must apply that
        // same hot spot to the window's cursor.
        QCOMPARE(form.HandPointerImage.size(), QSize(24, 24));
        QCOMPARE(form.HandPointerHotSpot, QPoint(5, 9));
        form.show();
        MoveOver(form.PushButton2);
        QCOMPARE(form.cursor().hotSpot(), QPoint(5, 9));
    }

    void pointerFollowsTheControls() {
        IsolatedSettings store;
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, withHand.path());
        form.show();
        // A point near Frame1's right edge, halfway down, taken as a spot with no child control
        // over it.
        const QPoint frame1Empty(form.Frame1->width() - 6, form.Frame1->height() / 2);

        MoveOver(form.PushButton7);
        QCOMPARE(PointerOf(form), Shown::Hand);
        MoveOver(form.Frame1, frame1Empty);
        QCOMPARE(PointerOf(form), Shown::Arrow);
        MoveOver(form.PushButton6);  // inside Frame2, inside Frame1
        QCOMPARE(PointerOf(form), Shown::Hand);
        MoveOver(form.Slider1);      // the slider changes nothing
        QCOMPARE(PointerOf(form), Shown::Hand);
        MoveOver(form.ProgressBar1);  // nor does the progress bar
        QCOMPARE(PointerOf(form), Shown::Hand);
        MoveOver(form.Text1);
        QCOMPARE(PointerOf(form), Shown::Arrow);
        // Hovering PushButton1 first sets the hand, so the next check shows that the background
        // itself restores the arrow.
        MoveOver(form.PushButton1);
        MoveOver(&form, QPoint(2, 2));  // the window's background
        QCOMPARE(PointerOf(form), Shown::Arrow);

        // A long operation's hourglass stays, wherever the pointer goes.
        form.SetHourglass();
        for (QWidget* over : std::initializer_list<QWidget*>{form.PushButton3, form.Option2, form.Frame3, &form}) {
            // The form's own centre is covered by child controls, so the background is reached at
            // (2, 2).
            MoveOver(over, over == &form ? QPoint(2, 2) : over->rect().center());
            QCOMPARE(PointerOf(form), Shown::Hourglass);
        }
        QVERIFY(form.IsBusy());
        form.SetDefaultPointer();  // the operation ended
        // Once the default pointer is back, hovering a push button gives the hand again.
        MoveOver(form.PushButton3);
        QCOMPARE(PointerOf(form), Shown::Hand);
    }

    void handPointerFile_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<int>("boxes");
        // With no file, nothing is reported.
        QTest::newRow("no file") << QByteArray() << 0;
        // A file that is not a cursor gives one message box.
        QTest::newRow("not a cursor") << QByteArray("this is not a cursor file at all, just text") << 1;
        // 60 bytes end inside the bitmap header: 22 bytes of directory leave only 38 of its 40
        // bytes.
        QTest::newRow("cut short") << MakeCursorFile(24, 1, 1).left(60) << 1;
    }
    void handPointerFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, boxes);
        IsolatedSettings store;
        QTemporaryDir folder;
        // An empty content means no file is written at all.
        if (!content.isEmpty()) {
            QFile file(folder.path() + QStringLiteral("/HAND-M.CUR"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ScriptedDialogs dialogs;
        Form1 form;
        testsupport::LoadForm(form, dialogs, folder.path());
        QCOMPARE(dialogs.shownBoxes.size(), boxes);
        if (boxes)
            QVERIFY(dialogs.shownBoxes.first().text.startsWith(
                QStringLiteral("Invalid picture\r\nin Jorvane2021/08/31.Form1.Form_Load at line 106\r")));
        // Every row ends with no hand image.
        QVERIFY(form.HandPointerImage.isNull());
        // A custom pointer without an image is the ordinary arrow.
        form.show();
        MoveOver(form.PushButton2);
        QCOMPARE(PointerOf(form), Shown::Arrow);
        // The quality title still shows the default 85, so the load went on past the pointer
        // failure.
        QCOMPARE(form.Frame3->title(), QStringLiteral("Output JPG image quality: 85%"));
    }

    void hotSpotHeader_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QPoint>("hotSpot");
        // A cursor's entry gives its hot spot straight back.
        QTest::newRow("cursor") << MakeCursorFile(16, 7, 3) << QPoint(7, 3);
        QByteArray icon = MakeCursorFile(16, 1, 32);
        icon[2] = 1;  // an icon's entry holds planes and bits, not a hot spot
        QTest::newRow("icon") << icon << QPoint();
        // Twelve bytes stop after the hot spot's x field, before its y field, so no point is
        // returned.
        QTest::newRow("too short") << MakeCursorFile(16, 7, 3).left(12) << QPoint();
    }
    void hotSpotHeader() {
        QFETCH(QByteArray, header);
        QFETCH(QPoint, hotSpot);
        // HotSpotOf works on the raw file bytes and returns a null point when it finds none.
        QCOMPARE(picture::HotSpotOf(header), hotSpot);
    }

    // Reads the pointer files shipped in the folder above the test executable, not ones made by
    // this test.
    void shippedPointersBesideTheProgram() {
        const QString programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        const picture::CursorImage hand = picture::LoadCursorFile(programFolder + QStringLiteral("/HAND-M.CUR"));
        QCOMPARE(hand.image.size(), QSize(32, 32));
        QCOMPARE(hand.hotSpot, QPoint(13, 2));
        // The hot spot must land on an opaque pixel, while the top-left corner is fully
        // transparent.
        QCOMPARE(qAlpha(hand.image.pixel(hand.hotSpot)), 255);  // the fingertip itself
        QCOMPARE(qAlpha(hand.image.pixel(0, 0)), 0);
        QImageReader drag(programFolder + QStringLiteral("/drag.ico"));
        // The drag icon must decode to a 32×32 image.
        QCOMPARE(drag.read().size(), QSize(32, 32));
    }
};

// A full GUI main, since the tests show windows and read their cursors.
QTEST_MAIN(TestPointerRules)
#include "test_pointer_rules.moc"
