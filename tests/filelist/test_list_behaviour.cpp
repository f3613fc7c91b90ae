/*
 * Exercises the file list of a shown Form1: reordering by dragging, removal by keys, double-click
 * and Clear List, scrolling during a drag, and the drag pointer loaded from an icon file. Each
 * test starts from a fresh visible form with scripted dialogs, fills ListView1 through Fill, then
 * drives it with the listevents helpers Press, MoveOver, Release and DoubleClick. Checks cover
 * texts, the selected row, the item count and that no message box appeared. init waits until the
 * window is exposed, so row positions from RowCentre are laid out before input is sent.
 */
#include "filelist/drag_pointer.h"
#include "filelist/list_events.h"
#include "filelist/list_items.h"
#include "shell/form1.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace listevents;

class TestListBehaviour : public QObject {
    Q_OBJECT

    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;

    // The list is cleared first, so each call sets the whole contents.
    void Fill(const QStringList& texts) {
        form->ListView1->clear();
        filelist::AppendItems(form->ListView1, texts);
    }

private slots:
    void init() {
        dialogs = testsupport::ScriptedDialogs();
        form = std::make_unique<Form1>();
        form->Dialogs = dialogs.Host();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void drag_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("moves");  // rows the pointer passes over, in order
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");
        const QStringList four{"1", "2", "3", "4"};
        // "jump from 1 to 3" moves straight from row 0 to row 2: one swap gives 3,2,1,4 with row 2
        // selected. "down and back" swaps twice and ends where it began.
        QTest::newRow("first item down over three") << four << QList<int>{1, 2, 3} << QStringList{"2", "3", "4", "1"} << 3;
        QTest::newRow("jump from 1 to 3") << four << QList<int>{2} << QStringList{"3", "2", "1", "4"} << 2;
        QTest::newRow("down and back") << four << QList<int>{1, 0} << four << 0;
        QTest::newRow("over itself") << four << QList<int>{0, 0} << four << 0;
        // A move over an equal text does not change the held row: in "past an equal text" row 0
        // stays held, so the move to row 2 swaps rows 0 and 2, giving b,a,a with row 2 selected.
        QTest::newRow("over an equal text") << QStringList{"a", "a", "b"} << QList<int>{1} << QStringList{"a", "a", "b"} << 0;
        QTest::newRow("past an equal text") << QStringList{"a", "a", "b"} << QList<int>{1, 2} << QStringList{"b", "a", "a"} << 2;
    }
    // The dragged text changes places with the text under the pointer, one pair per move.
    void drag() {
        QFETCH(QStringList, items);
        QFETCH(QList<int>, moves);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        Fill(items);
        Press(*form, 0);
        for (int row : moves)
            MoveOver(*form, row);
        // Release happens over the centre of the last row passed.
        Release(*form, RowCentre(*form, moves.last()));
        QCOMPARE(Texts(*form), expected);
        QCOMPARE(SelectedRow(*form), selected);
        // A drag never adds or drops items.
        QCOMPARE(form->ListView1->topLevelItemCount(), items.size());
    }

    void moveWithoutButtonChangesNothing() {
        Fill({"1", "2", "3"});
        form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
        // Moves without a held button leave the order alone.
        MoveOver(*form, 1, Qt::NoButton);
        MoveOver(*form, 2, Qt::NoButton);
        QCOMPARE(Texts(*form), (QStringList{"1", "2", "3"}));
        // After a release the next move does not drag either.
        Press(*form, 0);
        // A press and release on the same row ends the drag, so the following move swaps nothing.
        Release(*form, RowCentre(*form, 0));
        MoveOver(*form, 1, Qt::NoButton);
        QCOMPARE(Texts(*form), (QStringList{"1", "2", "3"}));
    }

    // A press beside the items (below the last one) drags nothing, also after an earlier drag.
    void pressBesideTheItemsDragsNothing() {
        Fill({"1", "2", "3"});
        Press(*form, 0);
        Release(*form, RowCentre(*form, 0));
        // Sixty pixels below the last of three rows is outside every item, as itemAt confirms.
        const QPoint below = RowCentre(*form, 2) + QPoint(0, 60);
        QVERIFY(!form->ListView1->itemAt(below));
        Mouse(*form, QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
        MoveOver(*form, 2);
        MoveOver(*form, 1);
        Release(*form, RowCentre(*form, 1));
        QCOMPARE(Texts(*form), (QStringList{"1", "2", "3"}));
    }

    // Dragging down to the last row in view brings the next row into view.
    void dragScrollsNearTheBottom() {
        QStringList items;
        // Sixty rows make the list longer than the view; lastVisible becomes the last row lying
        // fully inside the viewport.
        for (int i = 0; i < 60; ++i)
            items << QStringLiteral("/pictures/%1.tif").arg(i);
        Fill(items);
        QScrollBar* bar = form->ListView1->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        int lastVisible = 0;
        while (lastVisible + 1 < items.size() &&
               form->ListView1->viewport()->rect().contains(
                   form->ListView1->visualItemRect(form->ListView1->topLevelItem(lastVisible + 1))))
            ++lastVisible;
        QVERIFY(lastVisible > 2);

        Press(*form, 0);
        // Moves through the first half of the visible rows must not scroll.
        for (int row = 1; row <= lastVisible / 2; ++row)
            MoveOver(*form, row);
        QCOMPARE(bar->value(), 0);  // nothing scrolls away from the edges
        for (int row = lastVisible / 2 + 1; row <= lastVisible; ++row)
            MoveOver(*form, row);
        QVERIFY(bar->value() > 0);
        QVERIFY(form->ListView1->viewport()->rect().contains(
            form->ListView1->visualItemRect(form->ListView1->topLevelItem(lastVisible + 1))));
        // The held "/pictures/0.tif" has been carried down to row lastVisible, swap by swap.
        QCOMPARE(form->ListView1->topLevelItem(lastVisible)->text(0), items.first());
    }

    void removal_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"a", "b", "c"};
        const QStringList withoutB{"a", "c"};
        // Delete also works with Shift or with Ctrl+Alt; Backspace and full stop remove nothing;
        // while busy no action removes anything.
        QTest::newRow("double-click") << "double-click" << false << withoutB;
        QTest::newRow("Delete") << "Delete" << false << withoutB;
        QTest::newRow("Shift+Delete") << "Shift+Delete" << false << withoutB;
        QTest::newRow("Ctrl+Alt+Delete") << "Ctrl+Alt+Delete" << false << withoutB;
        QTest::newRow("Backspace") << "Backspace" << false << all;
        QTest::newRow("full stop (Qt code 46)") << "Period" << false << all;
        QTest::newRow("Clear List") << "Clear List" << false << QStringList{};
        QTest::newRow("double-click while busy") << "double-click" << true << all;
        QTest::newRow("Delete while busy") << "Delete" << true << all;
        QTest::newRow("Clear List while busy") << "Clear List" << true << all;
    }
    void removal() {
        QFETCH(QString, action);
        QFETCH(bool, busy);
        QFETCH(QStringList, expected);
        Fill({"a", "b", "c"});
        form->ListView1->setCurrentItem(form->ListView1->topLevelItem(1));
        // SetHourglass puts the form into its busy state before the action.
        if (busy)
            form->SetHourglass();

        if (action == QLatin1String("double-click"))
            DoubleClick(*form, 1);
        else if (action == QLatin1String("Delete"))
            QTest::keyClick(form->ListView1, Qt::Key_Delete);
        else if (action == QLatin1String("Shift+Delete"))
            QTest::keyClick(form->ListView1, Qt::Key_Delete, Qt::ShiftModifier);
        else if (action == QLatin1String("Ctrl+Alt+Delete"))
            QTest::keyClick(form->ListView1, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
        else if (action == QLatin1String("Backspace"))
            QTest::keyClick(form->ListView1, Qt::Key_Backspace);
        else if (action == QLatin1String("Period"))
            QTest::keyClick(form->ListView1, Qt::Key_Period);
        else if (action == QLatin1String("Clear List"))
            form->PushButton4->click();

        QCOMPARE(Texts(*form), expected);
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    void removalOnAnEmptyListOrWithoutSelection() {
        QTest::keyClick(form->ListView1, Qt::Key_Delete);
        // ListView1_DblClick is called directly, since there is no item to click.
        form->ListView1_DblClick();
        form->PushButton4->click();
        QCOMPARE(form->ListView1->topLevelItemCount(), 0);

        Fill({"a", "b"});
        form->ListView1->clearSelection();
        // With no selection Delete and double-click remove nothing and show no box.
        QTest::keyClick(form->ListView1, Qt::Key_Delete);
        form->ListView1_DblClick();
        QCOMPARE(Texts(*form), (QStringList{"a", "b"}));
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }

    // An item removed in the middle of a drag is simply gone; the drag moves nothing more.
    void removalDuringADrag() {
        Fill({"1", "2", "3", "4"});
        Press(*form, 0);
        // Delete during the press removes the held row "1"; the later moves then swap nothing.
        QTest::keyClick(form->ListView1, Qt::Key_Delete);
        MoveOver(*form, 1);
        MoveOver(*form, 2);
        Release(*form, RowCentre(*form, 2));
        QCOMPARE(Texts(*form), (QStringList{"2", "3", "4"}));
    }

    // While an item is held the list shows the drag pointer: the one from "drag.ico" beside the
    // program, or the standard drag pointer without that file. Release brings the arrow back.
    void dragPointerWhileHeld() {
        // The expected shape depends on whether drag.ico lies in the program folder.
        const Qt::CursorShape expected =
            QFile::exists(form->ProgramFolder + QStringLiteral("/drag.ico")) ? Qt::BitmapCursor : Qt::DragMoveCursor;
        Fill({"1", "2"});
        Press(*form, 0);
        QCOMPARE(Viewport(*form)->cursor().shape(), expected);
        Release(*form, RowCentre(*form, 0));
        QCOMPARE(Viewport(*form)->cursor().shape(), Qt::ArrowCursor);
    }

    void dragPointerFile_data() {
        QTest::addColumn<int>("type");  // 1 icon, 2 cursor, 0 not an icon file at all
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("cursor file keeps its hot spot") << 2 << QPoint(3, 5);
        QTest::newRow("icon file: top left corner") << 1 << QPoint(0, 0);
        QTest::newRow("cursor file, hot spot outside") << 2 << QPoint(40, 3);
    }
    void dragPointerFile() {
        QFETCH(int, type);
        QFETCH(QPoint, hotSpot);
        // An opaque 32 by 32 image saved in ICO format serves as the icon file.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(qRgba(200, 30, 30, 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "ICO"));
        // In the ICO layout byte 2 of the 6-byte header gives the type, and a cursor file's first
        // directory entry, right after the header, holds the hot spot x and y as 16-bit
        // little-endian values at its bytes 4 to 7.
        if (type == 2) {  // the same image as a cursor file: type 2, hot spot in the entry
            bytes[2] = 2;
            bytes[6 + 4] = char(hotSpot.x());
            bytes[6 + 5] = 0;
            bytes[6 + 6] = char(hotSpot.y());
            bytes[6 + 7] = 0;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("drag.ico");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const QCursor cursor = dragpointer::Load(path);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
        // The hot spot is kept inside the 32 by 32 image: (40, 3) comes back as (31, 3), and an
        // icon file gives the top left corner.
        QCOMPARE(cursor.hotSpot(), QPoint(qBound(0, hotSpot.x(), 31), qBound(0, hotSpot.y(), 31)));
    }

    void dragPointerUnreadableFile() {
        QTemporaryDir dir;
        QFile file(dir.filePath("drag.ico"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an icon at all");
        file.close();
        // Unreadable content and a missing file both fall back to the standard drag pointer.
        QCOMPARE(dragpointer::Load(file.fileName()).shape(), Qt::DragMoveCursor);
        QCOMPARE(dragpointer::Load(dir.filePath("missing.ico")).shape(), Qt::DragMoveCursor);
    }
};

QTEST_MAIN(TestListBehaviour)
#include "test_list_behaviour.moc"
