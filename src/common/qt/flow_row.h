#pragma once
// FlowRow: lays its widgets out left to right at their preferred size and starts a new line when
// the next one would pass the right edge, so no two ever overlap at any width. Height follows
// the number of lines (heightForWidth). Items are owned by the layout, widgets by their parent.
#include <QLayout>
#include <QList>

namespace ms {

class FlowRow : public QLayout {
public:
    explicit FlowRow(QWidget* parent = nullptr, int spacing = 6);
    // The narrowest width the row will be given: its minimum height is the height of the lines
    // it wraps into at that width, so a parent never squeezes wrapped lines over each other.
    void setNarrowest(int width) { narrowest_ = width; }
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;  // the height used

    QList<QLayoutItem*> items_;
    int gap_;
    int narrowest_ = 0;
};

}  // namespace ms
