#include "filelist/list_items.h"

#include <QTreeWidget>

#include <algorithm>

namespace filelist {

namespace {

// Shortest pause between two insertions of a feed, and how many times an insertion's cost the
// pause lasts at least.
inline constexpr qint64 kShortestPauseMs = 50;
inline constexpr qint64 kPausePerCost = 4;

}  // namespace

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

void Feed(ItemFeed& feed, const QStringList& texts) {
    feed.pending += texts;
    if (!feed.sinceFlush.isValid() || feed.sinceFlush.elapsed() >= feed.pauseMs)
        Flush(feed);
}

void Flush(ItemFeed& feed) {
    if (feed.pending.isEmpty())
        return;
    QElapsedTimer cost;
    cost.start();
    AppendItems(feed.list, feed.pending);
    feed.pending.clear();
    // The layout that the insertion asks for is done here, where its cost can be measured,
    // instead of at the window's next pass through its events.
    feed.list->doItemsLayout();
    feed.pauseMs = std::max(kShortestPauseMs, kPausePerCost * cost.elapsed());
    feed.sinceFlush.start();
}

}  // namespace filelist
