#pragma once
// The document tab strip (选择夹3): a tab bar that also reports a right-button release on a tab
// with the tab's index (never for a release outside every tab).
#include <QTabBar>

namespace ms {

class DocumentTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DocumentTabBar(QWidget* parent = nullptr);

signals:
    void tabRightReleased(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ms
