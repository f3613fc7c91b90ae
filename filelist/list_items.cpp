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
    for (const QString& text : texts) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        items.append(item);
    }
    // One insertion for the lot; the view lays itself out once afterwards.
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(updates);
}

}  // namespace filelist
