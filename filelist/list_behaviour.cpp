// What the user does to the list directly: reorder by dragging, remove one item, clear it.

#include "filelist/drag_pointer.h"
#include "platform/guarded_handler.h"
#include "shell/form1.h"

#include <QTreeWidget>

namespace {

inline constexpr char kClearTag[] = "Jorvane2021/08/31.Form1.PushButton4_Click";
inline constexpr int kDeleteKeyCode = 46;
// Height of the band in the middle of the list where a drag does not scroll.
inline constexpr int kStillBand = 60;

QTreeWidgetItem* ItemAt(QTreeWidget* list, const QPersistentModelIndex& index) {
    if (!index.isValid())
        return nullptr;
    return list->topLevelItem(index.row());
}

QTreeWidgetItem* SelectedItem(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void RemoveSelectedItem(QTreeWidget* list) {
    QTreeWidgetItem* item = SelectedItem(list);
    if (!item)
        return;
    delete list->takeTopLevelItem(list->indexOfTopLevelItem(item));
}

}  // namespace

void Form1::ListView1_MouseDown(const QPoint& position) {
    ListMouseDown = true;
    // A press beside the items starts no drag: the item of an earlier drag stays where it is.
    if (!ListView1->itemAt(position))
        DragItem = QPersistentModelIndex();
}

void Form1::ListView1_ItemClick(QTreeWidgetItem*) {
    ListView1->viewport()->setCursor(dragpointer::Load(ProgramFolder + QStringLiteral("/drag.ico")));
    QTreeWidgetItem* selected = SelectedItem(ListView1);
    DragItem = selected ? QPersistentModelIndex(ListView1->model()->index(
                              ListView1->indexOfTopLevelItem(selected), 0))
                        : QPersistentModelIndex();
}

void Form1::ListView1_MouseMove(const QPoint& position) {
    if (!IsBusy())
        SetDefaultPointer();
    if (!ListMouseDown)
        return;

    QTreeWidgetItem* hoverItem = ListView1->itemAt(position);
    QTreeWidgetItem* dragItem = ItemAt(ListView1, DragItem);
    if (!hoverItem || !dragItem || hoverItem->text(0) == dragItem->text(0))
        return;

    // The dragged text changes places with the text under the pointer; the items stay.
    const QString dragged = dragItem->text(0);
    dragItem->setText(0, hoverItem->text(0));
    hoverItem->setText(0, dragged);
    ListView1->setCurrentItem(hoverItem);
    const int hoverRow = ListView1->indexOfTopLevelItem(hoverItem);
    DragItem = QPersistentModelIndex(ListView1->model()->index(hoverRow, 0));

    // Near the top of the list the item above comes into view, near the bottom the one below.
    const int middle = ListView1->viewport()->height() / 2;
    if (position.y() < middle - kStillBand / 2 && hoverRow > 0)
        ListView1->scrollToItem(ListView1->topLevelItem(hoverRow - 1));
    else if (position.y() >= middle + kStillBand / 2 && hoverRow + 1 < ListView1->topLevelItemCount())
        ListView1->scrollToItem(ListView1->topLevelItem(hoverRow + 1));
}

void Form1::ListView1_MouseUp() {
    ListMouseDown = false;
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

void Form1::ListView1_DblClick() {
    if (IsBusy() || ListView1->topLevelItemCount() == 0)
        return;
    RemoveSelectedItem(ListView1);
}

void Form1::ListView1_KeyDown(int keyCode) {
    if (keyCode != kDeleteKeyCode)
        return;
    if (IsBusy() || ListView1->topLevelItemCount() == 0)
        return;
    RemoveSelectedItem(ListView1);
}

void Form1::PushButton4_Click() {
    guard::GuardedHandler clear(Dialogs, QString::fromLatin1(kClearTag));
    if (clear.If(100, [&] { return !IsBusy(); }))
        clear.Do(100, [&] { ListView1->clear(); });
}
