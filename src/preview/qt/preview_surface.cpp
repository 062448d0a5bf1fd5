/*
 * Holds the preview's objects as items of one scene, shown unscaled from the widget's top-left
 * corner. create gives each new object the next id, adds it to the scene and to objects_, and
 * re-emits its pressed, entered and left signals as the surface's own. Every other method looks
 * the id up in objects_ and acts only when it is found. clear deletes every object but keeps
 * lastId_, so an id from before a clear stays unknown afterwards.
 */
#include "preview/qt/preview_surface.h"

#include <QBuffer>
#include <QImageReader>
#include <QResizeEvent>

#include "preview/qt/caption_picture.h"
#include "preview/qt/surface_object.h"

namespace ms {

PreviewSurface::PreviewSurface(QWidget* parent)
    : QGraphicsView(parent) {
    setObjectName(QStringLiteral("动画框1"));
    setScene(&scene_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With scroll bars off and the scene rect equal to the widget size, scene point (0, 0) is the
    // widget's top-left corner, so object positions are widget pixels.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(kSurfaceBackground);
    setMouseTracking(true);
    // The size here is the one before layout; resizeEvent keeps the rect in step from then on.
    scene_.setSceneRect(0, 0, width(), height());
}

void PreviewSurface::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // Objects keep their surface coordinates; the visible area only grows or shrinks.
    scene_.setSceneRect(0, 0, event->size().width(), event->size().height());
}

void PreviewSurface::clear() {
    // objects_ owns the items. Deleting a QGraphicsItem removes it from the scene, and deleting a
    // QObject drops its connections, but a press already queued still arrives with the old id.
    for (auto& [id, object] : objects_) delete object;
    objects_.clear();
}

int PreviewSurface::create(int x, int y, const GbkText& name) {
    // Pre-incrementing makes the first id 1, leaving 0 free to mean none, as objectAt returns.
    int id = ++lastId_;
    auto* object = new SurfaceObject(id, name);
    object->setPos(x, y);
    // Later objects lie above earlier ones, so runs show over the background.
    object->setZValue(id);
    scene_.addItem(object);
    // Queued: a press may clear the surface (a jump lays the dialog out again) or open a modal
    // box, neither of which may happen inside the object's own mouse handler.
    connect(object, &SurfaceObject::pressed, this, &PreviewSurface::pressed, Qt::QueuedConnection);
    connect(object, &SurfaceObject::entered, this, &PreviewSurface::entered);
    connect(object, &SurfaceObject::left, this, &PreviewSurface::left);
    objects_[id] = object;
    return id;
}

SurfaceObject* PreviewSurface::object(int id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

void PreviewSurface::setText(int id, const QString& text, const QColor& colour) {
    if (auto* o = object(id)) o->setText(text, colour);
}

void PreviewSurface::setPicture(int id, const QImage& picture, std::optional<QColor> transparent) {
    if (auto* o = object(id)) o->setPicture(picture, transparent);
}

void PreviewSurface::setPictureBytes(int id, const QByteArray& bytes, std::optional<QColor> transparent) {
    QImage picture;
    // Empty bytes are not decoded and leave the object with a null picture.
    if (!bytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // The format is detected from the bytes themselves, because the buffer has no file name.
        const QByteArray format = reader.format().toLower();
        // Only the formats a background is documented to take; anything else shows nothing.
        if (format == "png" || format == "jpeg" || format == "jpg" || format == "bmp")
            picture = reader.read();
    }
    setPicture(id, picture, transparent);
}

void PreviewSurface::addFrame(int id, const QImage& picture, std::optional<QColor> transparent, int frameMs) {
    if (auto* o = object(id)) o->addFrame(picture, transparent, frameMs);
}

void PreviewSurface::play(int id, int repeat) {
    if (auto* o = object(id)) o->play(repeat);
}

GbkText PreviewSurface::nameOf(int id) const {
    auto* o = object(id);
    return o ? o->name() : GbkText();
}

int PreviewSurface::xOf(int id) const {
    auto* o = object(id);
    // Positions are truncated to whole pixels.
    return o ? static_cast<int>(o->pos().x()) : 0;
}

int PreviewSurface::yOf(int id) const {
    auto* o = object(id);
    return o ? static_cast<int>(o->pos().y()) : 0;
}

int PreviewSurface::widthOf(int id) const {
    auto* o = object(id);
    return o ? o->width() : 0;
}

void PreviewSurface::moveObject(int id, int x, int y) {
    if (auto* o = object(id)) o->setPos(x, y);
}

int PreviewSurface::objectAt(int x, int y) const {
    // The pixel's centre is tested against bounding rects, topmost item first; items that are not
    // SurfaceObjects are passed over.
    for (QGraphicsItem* item :
         scene_.items(QPointF(x + 0.5, y + 0.5), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        if (auto* o = dynamic_cast<SurfaceObject*>(item)) return o->id();
    }
    return 0;
}

}  // namespace ms
