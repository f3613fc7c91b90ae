#include "filelist/list_items.h"

#include <QTreeWidget>

namespace filelist {

void AppendItem(QTreeWidget* list, const QString& text) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
}

void AppendItems(QTreeWidget* list, const QStringList& texts) {
    if (texts.isEmpty())
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(new QTreeWidgetItem(QStringList{text}));
    list->addTopLevelItems(items);
}

}  // namespace filelist
