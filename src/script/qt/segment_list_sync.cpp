/*
 * Rebuilds the segment list whenever the analysis reports changed labels, and once at
 * construction. It collects each keyed segment's label with its absolute line and compares the
 * result to the index. Only on a difference does it replace the index and refill the list,
 * reselecting the label that was chosen before.
 */
#include "script/qt/segment_list_sync.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "script/qt/script_analysis.h"
#include "script/qt/segment_list.h"
#include "script/segment_index.h"

namespace ms {

SegmentListSync::SegmentListSync(ScriptAnalysis& analysis, QListWidget* list, SegmentIndex& index,
                                 QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      list_(list),
      index_(index) {
    connect(&analysis_, &ScriptAnalysis::labelsChanged, this, &SegmentListSync::sync);
    sync();
}

void SegmentListSync::sync() {
    const ScriptModel* model = analysis_.model();
    if (!model) return;
    std::vector<SegmentEntry> entries;
    for (int s = 0; s < model->segmentCount(); ++s) {
        const ScriptSegment& seg = model->segment(s);
        if (!seg.key.empty())
            entries.push_back({GbkText(seg.label()), model->segmentFirstLine(s) + seg.labelSpan.line});
    }
    // Equal entries leave the index and the list untouched, so the selection is not disturbed.
    if (entries == index_.entries()) return;
    const int row = list_ ? list_->currentRow() : -1;
    // The chosen label is read before replaceAll, because the row refers to the old entries.
    const GbkText chosen = row >= 0 && row < index_.size() ? index_.entry(row).label : GbkText();
    index_.replaceAll(std::move(entries));
    if (!list_) return;
    // Signals stay blocked through the refill and the reselection, so neither reports a row
    // change.
    const QSignalBlocker quiet(list_);
    fillSegmentList(list_, index_);
    if (chosen.empty()) return;
    for (int i = 0; i < index_.size(); ++i)
        if (index_.entry(i).label == chosen) {
            list_->setCurrentRow(i);
            break;
        }
}

}  // namespace ms
