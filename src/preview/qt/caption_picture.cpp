/*
 * Draws a caption as a picture 12 px high and as wide as its advance in the preview font, in the
 * given colour over the surface background, with the baseline 10 px down.
 */
#include "preview/qt/caption_picture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace ms {

QFont previewFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

QImage renderCaption(const QString& caption, const QColor& colour) {
    QFont font = previewFont();
    int width = QFontMetrics(font).horizontalAdvance(caption);
    // An empty caption has no advance, so it gives a null image rather than a zero-width picture.
    if (width <= 0) return {};
    QImage picture(width, kCaptionHeight, QImage::Format_ARGB32);
    picture.fill(kSurfaceBackground);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(0, kCaptionBaseline, caption);
    return picture;
}

}  // namespace ms
