#pragma once
// TabPanel: a tab control whose pages lie below its tab row; the window gives each page a layout
// for its controls, so they follow the panel's size. The selection starts at page 0.
#include <QTabWidget>

namespace ms {

class TabPanel : public QTabWidget {
    Q_OBJECT
public:
    explicit TabPanel(QWidget* parent = nullptr);

    QWidget* addPage(const QString& title);  // the page to parent the page's controls to
    QWidget* page(int index) const;          // nullptr out of range
};

}  // namespace ms
