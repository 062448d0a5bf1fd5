/*
 * Lays the tab row over the top of the panel and stacks every page beneath it at full panel size,
 * showing only the page whose index the bar reports as current; the panel paints the tab frame
 * itself below the row.
 */
#include "app/qt/tab_panel.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace ms {

namespace {
constexpr int kTabRowHeight = 20;
}

TabPanel::TabPanel(QWidget* parent)
    : QWidget(parent),
      bar_(new QTabBar(this)) {
    // The bar draws no base line; paintEvent draws the frame from kTabRowHeight down.
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->move(0, 0);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        showPage(index);
        emit currentChanged(index);
    });
}

QWidget* TabPanel::addPage(const QString& title) {
    auto* page = new QWidget(this);
    page->setGeometry(0, 0, width(), height());
    // The page joins pages_ before addTab, so a currentChanged the bar sends for the new tab
    // already finds it in showPage.
    pages_.push_back(page);
    bar_->addTab(title);
    // A page made later lies above the bar; raising keeps the tab row on top.
    bar_->raise();
    bar_->resize(bar_->sizeHint().width(), kTabRowHeight + 2);
    showPage(bar_->currentIndex());
    return page;
}

QWidget* TabPanel::page(int index) const {
    return index >= 0 && index < count() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int TabPanel::currentIndex() const { return bar_->currentIndex(); }
void TabPanel::setCurrentIndex(int index) { bar_->setCurrentIndex(index); }

void TabPanel::showPage(int index) {
    for (int i = 0; i < count(); ++i) pages_[static_cast<size_t>(i)]->setVisible(i == index);
}

void TabPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* page : pages_) page->setGeometry(0, 0, width(), height());
}

void TabPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, kTabRowHeight, width(), height() - kTabRowHeight);
    frame.tabBarSize = bar_->size();
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace ms
