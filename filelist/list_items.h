#pragma once
// Items of the file list: one top-level item per file, its only content the path text.

#include <QString>
#include <QStringList>

class QTreeWidget;

namespace filelist {

// Appends one item with text at the end of the list.
void AppendItem(QTreeWidget* list, const QString& text);
// Appends one item per text, in order, at the end of the list.
void AppendItems(QTreeWidget* list, const QStringList& texts);

}  // namespace filelist
