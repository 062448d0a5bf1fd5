#pragma once
// SurfaceObject: one object of the preview's drawing surface. It shows nothing, a text in one
// colour on a transparent background, or a picture with optional animation frames. Its width
// is the shown text's or the current picture's width (0 when it shows nothing); only the
// visible area takes mouse events.
#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QTimer>
#include <optional>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

class SurfaceObject : public QGraphicsObject {
    Q_OBJECT
public:
    SurfaceObject(int id, GbkText name);

    int id() const { return id_; }
    const GbkText& name() const { return name_; }
    int width() const;
    int height() const;

    void setText(const QString& text, const QColor& colour);
    // transparent: pixels of exactly this colour are not drawn.
    void setPicture(const QImage& picture, std::optional<QColor> transparent);
    void addFrame(const QImage& picture, std::optional<QColor> transparent, int frameMs);
    // Shows the frames in turn; repeat 0 cycles for ever, n stops after n rounds on the last.
    void play(int repeat);

    // For tests and screenshots: what the object shows now.
    QString text() const { return text_; }
    QColor textColour() const { return colour_; }
    QImage currentPicture() const;
    int frameCount() const { return static_cast<int>(frames_.size()); }
    bool playing() const { return timer_.isActive(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

signals:
    void pressed(int id);
    void entered(int id);
    void left(int id);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    struct Frame {
        QImage picture;
        int ms = 0;
    };
    void showFrame(size_t index);
    void nextFrame();

    int id_;
    GbkText name_;
    QString text_;
    QColor colour_;
    std::vector<Frame> frames_;
    size_t current_ = 0;
    int roundsLeft_ = 0;
    QTimer timer_;
};

}  // namespace ms
