#pragma once
// Items of the file list: one top-level item per file, its only content the path text.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class QTreeWidget;

namespace filelist {

// Appends one item with text at the end of the list.
void AppendItem(QTreeWidget* list, const QString& text);
// Appends one item per text, in order, at the end of the list.
void AppendItems(QTreeWidget* list, const QStringList& texts);

// Items that a long operation (a folder scan) finds, put into the list as they come: the first
// ones at once, later ones together after a short pause. The view lays out the whole list again
// for every insertion, so inserting folder by folder would cost time that grows with the square
// of the list's length; the pause grows with what an insertion costs, which keeps that time a
// small share of the operation's while the list still grows several times a second.
struct ItemFeed {
    QTreeWidget* list = nullptr;
    QStringList pending;
    QElapsedTimer sinceFlush;  // not started before the first insertion
    qint64 pauseMs = 0;
};

// Queues texts, and puts the queue into the list when the pause since the last insertion has
// passed.
void Feed(ItemFeed& feed, const QStringList& texts);
// Puts the queue into the list now (at the end of the operation).
void Flush(ItemFeed& feed);

}  // namespace filelist
