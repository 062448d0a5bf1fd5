/*
 * Sets up a tab strip that shows full titles and scrolls instead of stretching, and, after the
 * normal release handling, reports a right-button release by the tab's index.
 */
#include "documents/qt/document_tab_bar.h"

#include <QMouseEvent>

namespace ms {

DocumentTabBar::DocumentTabBar(QWidget* parent)
    : QTabBar(parent) {
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
}

void DocumentTabBar::mouseReleaseEvent(QMouseEvent* event) {
    QTabBar::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton) return;
    // tabAt answers -1 outside every tab, so nothing is emitted there.
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) emit tabRightReleased(index);
}

}  // namespace ms
