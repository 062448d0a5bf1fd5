/*
 * A scene item that draws either a one-colour caption or a picture taken from a list of frames;
 * the frames win when both are present. setText and setPicture each replace the content. addFrame
 * appends timed frames after the one setPicture left, and play then walks them with a single-shot
 * timer through showFrame and nextFrame. Clicks and hover changes are reported as signals carrying
 * the item's id.
 */
#include "preview/qt/surface_object.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "preview/qt/caption_picture.h"

namespace ms {

namespace {
// Returns a copy in which every pixel whose RGB equals the key colour becomes fully transparent
// (0), ignoring alpha in the comparison; a null picture or no key returns the input unchanged.
QImage keyedOut(const QImage& picture, std::optional<QColor> transparent) {
    if (picture.isNull() || !transparent) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent->rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}
}  // namespace

SurfaceObject::SurfaceObject(int id, GbkText name)
    : id_(id),
      name_(std::move(name)) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Single-shot: showFrame sets each frame's duration anew, and a finished last round simply
    // leaves the timer idle.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SurfaceObject::nextFrame);
}

int SurfaceObject::width() const {
    if (!frames_.empty()) return frames_[current_].picture.width();
    if (!text_.isEmpty()) return QFontMetrics(previewFont()).horizontalAdvance(text_);
    return 0;
}

int SurfaceObject::height() const {
    if (!frames_.empty()) return frames_[current_].picture.height();
    // A caption is as tall as its baseline offset plus the font's descent, so descenders stay
    // inside the bounding rectangle.
    if (!text_.isEmpty()) return kCaptionBaseline + QFontMetrics(previewFont()).descent();
    return 0;
}

void SurfaceObject::setText(const QString& text, const QColor& colour) {
    prepareGeometryChange();
    timer_.stop();
    frames_.clear();
    current_ = 0;
    text_ = text;
    colour_ = colour;
    update();
}

void SurfaceObject::setPicture(const QImage& picture, std::optional<QColor> transparent) {
    prepareGeometryChange();
    timer_.stop();
    text_.clear();
    frames_.clear();
    current_ = 0;
    frames_.push_back({keyedOut(picture, transparent), 0});
    update();
}

// Neither stops the timer nor announces a geometry change; the new frame goes after those already
// listed.
void SurfaceObject::addFrame(const QImage& picture, std::optional<QColor> transparent, int frameMs) {
    text_.clear();
    frames_.push_back({keyedOut(picture, transparent), frameMs});
}

void SurfaceObject::play(int repeat) {
    // With a single frame, or none, there is nothing to cycle through, so the timer is not
    // started.
    if (frames_.size() < 2) return;
    roundsLeft_ = repeat;
    showFrame(0);
}

QImage SurfaceObject::currentPicture() const {
    return frames_.empty() ? QImage() : frames_[current_].picture;
}

void SurfaceObject::showFrame(size_t index) {
    // Frames may differ in size, so the scene is told before current_ changes.
    prepareGeometryChange();
    current_ = index;
    update();
    // The first picture (set as the object's picture) has no time of its own; it shows as long
    // as the frame after it is timed, so every colour of a cycling caption gets its turn.
    int ms = frames_[index].ms > 0 ? frames_[index].ms : frames_[(index + 1) % frames_.size()].ms;
    timer_.start(std::max(ms, 1));
}

void SurfaceObject::nextFrame() {
    size_t next = current_ + 1;
    if (next >= frames_.size()) {
        // With repeat 0 the decrement never runs. With repeat 2, the first wrap takes roundsLeft_
        // to 1 and the second to 0, leaving the last frame shown and the timer stopped.
        if (roundsLeft_ > 0 && --roundsLeft_ == 0) return;
        next = 0;
    }
    showFrame(next);
}

QRectF SurfaceObject::boundingRect() const { return QRectF(0, 0, width(), height()); }

void SurfaceObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!frames_.empty()) {
        painter->drawImage(0, 0, frames_[current_].picture);
    } else if (!text_.isEmpty()) {
        painter->setFont(previewFont());
        painter->setPen(colour_);
        painter->drawText(0, kCaptionBaseline, text_);
    }
}

void SurfaceObject::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    emit pressed(id_);
}

void SurfaceObject::hoverEnterEvent(QGraphicsSceneHoverEvent*) { emit entered(id_); }
void SurfaceObject::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { emit left(id_); }

}  // namespace ms
