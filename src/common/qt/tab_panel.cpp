/*
 * Adds plain child widgets as tab pages; pages are numbered in the order addPage was called.
 */
#include "common/qt/tab_panel.h"

#include <QTabBar>

namespace ms {

TabPanel::TabPanel(QWidget* parent)
    : QTabWidget(parent) {
    setDocumentMode(false);
    tabBar()->setExpanding(false);
}

QWidget* TabPanel::addPage(const QString& title) {
    auto* page = new QWidget(this);
    addTab(page, title);
    return page;
}

QWidget* TabPanel::page(int index) const { return widget(index); }

}  // namespace ms
