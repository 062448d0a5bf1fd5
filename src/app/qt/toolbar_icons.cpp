/*
 * Draws each toolbar picture with QPainter on a 20 by 20 grid and wraps it in an icon engine, so
 * one drawing serves every size. toolbarImage hands out a DrawnIcon holding the index; its paint
 * scales the grid to the rectangle asked for and calls draw, which picks the picture by index from
 * a few shared shapes.
 */
#include "app/qt/toolbar_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ms {

namespace {
constexpr int kSize = 20;

// A sheet with its top right corner cut off from (12,2) to (16,6); the two lines after the outline
// draw the fold.
void page(QPainter& p, const QColor& fill) {
    QPainterPath path;
    path.moveTo(4, 2);
    path.lineTo(12, 2);
    path.lineTo(16, 6);
    path.lineTo(16, 18);
    path.lineTo(4, 18);
    path.closeSubpath();
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(12, 2, 12, 6);
    p.drawLine(12, 6, 16, 6);
}

// Centres text in the 12 by 12 square at (4,6), inside the sheet outline, at 11 pixels in grid
// units so it scales with the icon.
void letter(QPainter& p, const QString& text, const QColor& colour) {
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(4, 6, 12, 12), Qt::AlignCenter, text);
}

// left true (index 8) starts the curve at (5,9), ends it at (8,16) and puts the head at (3,10);
// false mirrors each x as 20 minus x, e.g. (5,9) becomes (15,9).
void curvedArrow(QPainter& p, bool left) {
    p.setPen(QPen(QColor(30, 110, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    if (left) {
        arc.moveTo(5, 9);
        arc.cubicTo(8, 3, 17, 4, 16, 12);
        arc.cubicTo(15, 16, 11, 17, 8, 16);
    } else {
        arc.moveTo(15, 9);
        arc.cubicTo(12, 3, 3, 4, 4, 12);
        arc.cubicTo(5, 16, 9, 17, 12, 16);
    }
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 200));
    const QPointF tip = left ? QPointF(3, 10) : QPointF(17, 10);
    const qreal dx = left ? 1 : -1;
    // The head is a filled triangle from the tip; dx points its two other corners inward, e.g. for
    // the left arrow (3,10), (8,3) and (9,11).
    const QPointF head[3] = {tip, tip + QPointF(dx * 5, -7), tip + QPointF(dx * 6, 1)};
    p.drawPolygon(head, 3);
}

void draw(QPainter& p, int index) {
    switch (index) {
    case 0:  // to English
        page(p, QColor(235, 245, 255));
        letter(p, QStringLiteral("A"), QColor(20, 90, 200));
        break;
    case 1:  // close
        p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(5, 5, 15, 15);
        p.drawLine(15, 5, 5, 15);
        break;
    case 2:  // to Chinese
        page(p, QColor(255, 240, 235));
        letter(p, QStringLiteral("中"), QColor(200, 40, 40));
        break;
    case 3:  // tidy
        p.setPen(QPen(QColor(60, 120, 60), 2));
        p.drawLine(3, 5, 17, 5);
        p.drawLine(7, 9, 17, 9);
        p.drawLine(7, 13, 17, 13);
        p.drawLine(3, 17, 17, 17);
        break;
    case 4:  // help
        p.setPen(QPen(QColor(30, 110, 200), 1.5));
        p.setBrush(QColor(225, 238, 255));
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        letter(p, QStringLiteral("?"), QColor(30, 110, 200));
        break;
    case 5:  // save
        p.setPen(QPen(QColor(40, 60, 120), 1));
        p.setBrush(QColor(70, 110, 190));
        p.drawRect(3, 3, 14, 14);
        p.setBrush(Qt::white);
        p.drawRect(6, 3, 8, 5);
        p.setBrush(QColor(200, 210, 230));
        p.drawRect(5, 11, 10, 6);
        break;
    case 6:  // new
        page(p, Qt::white);
        break;
    case 7: {  // open
        p.setPen(QPen(QColor(150, 110, 30), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(2, 5, 16, 12);
        QPainterPath tab;
        tab.moveTo(2, 5);
        tab.lineTo(4, 3);
        tab.lineTo(9, 3);
        tab.lineTo(10, 5);
        p.drawPath(tab);
        break;
    }
    case 8:
        curvedArrow(p, true);
        break;
    case 9:
        curvedArrow(p, false);
        break;
    default:
        break;
    }
}

// Draws the picture again at every size asked for, so the icon stays sharp at any scale.
class DrawnIcon : public QIconEngine {
public:
    explicit DrawnIcon(int index)
        : index_(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // For a 40 by 40 rectangle the scale is 2, so grid point (16,18) lands at (32,36) from the
        // rectangle's corner.
        painter->scale(rect.width() / double(kSize), rect.height() / double(kSize));
        // A disabled icon is the same drawing at 40 percent opacity.
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        draw(*painter, index_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // Starting transparent leaves the pixels outside the shapes clear.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new DrawnIcon(index_); }

private:
    int index_;
};
}  // namespace

QIcon toolbarImage(int index) {
    // Indexes outside 0 to 9 give a null icon rather than an engine that draws nothing.
    if (index < 0 || index > 9) return {};
    return QIcon(new DrawnIcon(index));
}

}  // namespace ms
