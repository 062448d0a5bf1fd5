#pragma once
// TabPanel: a tab control whose pages place their controls relative to the panel itself (the
// tab row included), as the window's form gives them. Pages cover the whole panel; only the
// selected one is visible. The selection starts at page 0.
#include <QWidget>

#include <vector>

class QTabBar;

namespace ms {

class TabPanel : public QWidget {
    Q_OBJECT
public:
    explicit TabPanel(QWidget* parent = nullptr);

    QWidget* addPage(const QString& title);  // the page to parent the page's controls to
    QWidget* page(int index) const;          // nullptr out of range
    int count() const { return static_cast<int>(pages_.size()); }
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return bar_; }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage(int index);

    QTabBar* bar_;
    std::vector<QWidget*> pages_;
};

}  // namespace ms
