/*
 * Drives the window's file list with made-up Qt events sent straight to its viewport, so tests
 * reach the same handlers a user's actions would. Rows map to the centre of their item's on-screen
 * rectangle, and press, move, release and double-click all go through one Mouse helper. Texts and
 * SelectedRow read the list back. Drop sends enter, move and drop events in that order and stops
 * before the drop when either earlier event is refused.
 */
#pragma once
// Mouse, key and drop events sent to the window's file list as the user would cause them.

#include "filelist/list_items.h"
#include "shell/form1.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QtTest>

namespace listevents {

// Events go to the viewport because a QTreeWidget takes mouse and drag input there, not on the
// widget itself.
inline QWidget* Viewport(Form1& form) { return form.ListView1->viewport(); }

inline QPoint RowCentre(Form1& form, int row) {
    // The point is in viewport coordinates, which is what Mouse expects.
    return form.ListView1->visualItemRect(form.ListView1->topLevelItem(row)).center();
}

inline void Mouse(Form1& form, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons held) {
    // The global position is mapped from the same viewport point so the local and global positions
    // agree.
    QMouseEvent event(type, at, Viewport(form)->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(Viewport(form), &event);
}

inline void Press(Form1& form, int row) {
    Mouse(form, QEvent::MouseButtonPress, RowCentre(form, row), Qt::LeftButton, Qt::LeftButton);
}
inline void MoveTo(Form1& form, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
    Mouse(form, QEvent::MouseMove, at, Qt::NoButton, held);
}
inline void MoveOver(Form1& form, int row, Qt::MouseButtons held = Qt::LeftButton) {
    MoveTo(form, RowCentre(form, row), held);
}
inline void Release(Form1& form, QPoint at) {
    Mouse(form, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// Follows Qt's own order for a double click: press, release, double-click event, then a second
// release.
inline void DoubleClick(Form1& form, int row) {
    const QPoint at = RowCentre(form, row);
    Press(form, row);
    Release(form, at);
    Mouse(form, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Release(form, at);
}

inline QStringList Texts(const Form1& form) {
    QStringList texts;
    for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
        texts << form.ListView1->topLevelItem(i)->text(0);
    return texts;
}

inline int SelectedRow(const Form1& form) {
    const QList<QTreeWidgetItem*> selected = form.ListView1->selectedItems();
    // Gives -1 both when nothing is selected and when more than one row is.
    return selected.size() == 1 ? form.ListView1->indexOfTopLevelItem(selected.first()) : -1;
}

// Drags data over the list and drops it there. True when the list took the drop.
inline bool Drop(Form1& form, const QMimeData& data) {
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(form), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(form), &move);
    // A real drag never drops on a target that turned down enter or move, so the drop is not sent
    // then.
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Viewport(form), &drop);
    QCoreApplication::processEvents();  // the dropped files are added right after the drop
    return drop.isAccepted();
}

}  // namespace listevents
