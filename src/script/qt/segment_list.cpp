/*
 * Builds and patches the items of a list widget that mirrors a SegmentIndex. Each item shows an
 * entry's GBK label decoded to UTF-8 and carries the entry's line under kSegmentLineRole.
 * fillSegmentList rebuilds every item, while applyLabelUpdates patches single rows and refills
 * only when the row count still differs from the index.
 */
#include "script/qt/segment_list.h"

#include <QListWidget>

#include "common/text_codec.h"

namespace ms {

QString labelText(const GbkText& label) { return QString::fromStdString(toUtf8(label)); }

// A null item gives -1. An item without line data gives 0 through toInt.
int itemLine(const QListWidgetItem* item) { return item ? item->data(kSegmentLineRole).toInt() : -1; }

namespace {
QListWidgetItem* makeItem(const SegmentEntry& e) {
    auto* item = new QListWidgetItem(labelText(e.label));
    item->setData(kSegmentLineRole, e.line);
    return item;
}
}  // namespace

void fillSegmentList(QListWidget* list, const SegmentIndex& index) {
    if (!list) return;
    list->clear();
    for (const SegmentEntry& e : index.entries()) list->addItem(makeItem(e));
}

void applyLabelUpdates(QListWidget* list, const SegmentIndex& index,
                       const std::vector<LabelUpdate>& updates) {
    if (!list) return;
    for (const LabelUpdate& u : updates) {
        // Row numbers outside the list are skipped, so a stale update cannot index past the end.
        if (u.textChanged >= 0 && u.textChanged < list->count())
            list->item(u.textChanged)->setText(labelText(index.entry(u.textChanged).label));
        if (u.lineChanged >= 0 && u.lineChanged < list->count())
            list->item(u.lineChanged)->setData(kSegmentLineRole, index.entry(u.lineChanged).line);
        // Only the entry at the list's current count is appended, so each update adds at most one
        // row.
        if (u.appended && list->count() < index.size()) list->addItem(makeItem(index.entry(list->count())));
    }
    // The count check catches whatever the patches left out of step.
    if (list->count() != index.size()) fillSegmentList(list, index);
}

}  // namespace ms
