/*
 * Places the items in wrapped lines at their preferred size. The one walk over the items,
 * arrange(), both measures (heightForWidth, minimumSize) and places them (setGeometry), so a
 * measured height always matches the lines actually laid out. Items that report themselves empty
 * take no room and no gap.
 */
#include "common/qt/flow_row.h"

#include <QWidget>

namespace ms {

FlowRow::FlowRow(QWidget* parent, int spacing)
    : QLayout(parent),
      gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
    // As narrow as the widest item: everything else can move to a line of its own.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    // The height is measured at the wider of the widest item and narrowest_, yet the width
    // returned stays the widest item's. For example, a widest item of 80 and a narrowest_ of 200
    // give width 80 with the height of the lines at 200.
    const int width = std::max(size.width(), narrowest_);
    return QSize(size.width(), std::max(size.height(), heightForWidth(width)));
}

QSize FlowRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += (width ? gap_ : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // Never placed below its minimum, even when its hint is smaller.
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        // Wraps only when the item is not first on its line, so an item wider than the area gets a
        // line of its own instead of leaving an empty line. For example, in an area 100 wide with
        // a gap of 6, an item of 60 moves x to 66; a next item of 50 ends at 116, past 100, and
        // wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // Measured from rect's top, so the top margin is included. With no visible items this is just
    // the top and bottom margins.
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace ms
