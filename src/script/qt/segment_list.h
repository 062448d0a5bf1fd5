#pragma once
// The segment list (列表框1) mirrors the SegmentIndex: item k is entry k, its text the label and
// its value (kLineRole) the line. These helpers keep the two in step.
#include <QString>
#include <Qt>

#include <vector>

#include "script/segment_index.h"

class QListWidget;
class QListWidgetItem;

namespace ms {

constexpr int kSegmentLineRole = Qt::UserRole;

QString labelText(const GbkText& label);
int itemLine(const QListWidgetItem* item);

// Empties the list and adds one item per entry.
void fillSegmentList(QListWidget* list, const SegmentIndex& index);
// Applies what recordLabel reported; refills the list if it had fallen out of step.
void applyLabelUpdates(QListWidget* list, const SegmentIndex& index, const std::vector<LabelUpdate>& updates);

}  // namespace ms
