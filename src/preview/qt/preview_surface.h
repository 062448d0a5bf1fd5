#pragma once
// PreviewSurface: the preview's drawing surface (动画框1), a set of independent objects with ids,
// names, texts or pictures, and mouse events. Ids are positive and never reused while the
// surface lives; an operation on an unknown id does nothing and a query on it gives 0 / empty.
#include <QByteArray>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <map>
#include <optional>

#include "common/gbk_text.h"

namespace ms {

class SurfaceObject;

class PreviewSurface : public QGraphicsView {
    Q_OBJECT
public:
    explicit PreviewSurface(QWidget* parent = nullptr);

    void clear();
    int create(int x, int y, const GbkText& name = {});
    void setText(int id, const QString& text, const QColor& colour);
    void setPicture(int id, const QImage& picture, std::optional<QColor> transparent = std::nullopt);
    // Decodes PNG, JPEG or BMP bytes; bytes that are no picture leave the object showing nothing.
    void setPictureBytes(int id, const QByteArray& bytes, std::optional<QColor> transparent = std::nullopt);
    void addFrame(int id, const QImage& picture, std::optional<QColor> transparent, int frameMs);
    void play(int id, int repeat);

    GbkText nameOf(int id) const;
    int xOf(int id) const;
    int yOf(int id) const;
    int widthOf(int id) const;
    void moveObject(int id, int x, int y);

    SurfaceObject* object(int id) const;
    int objectCount() const { return static_cast<int>(objects_.size()); }
    // The topmost object under a surface point, for tests that click or hover it; 0 for none.
    int objectAt(int x, int y) const;

signals:
    void pressed(int id);
    void entered(int id);
    void left(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsScene scene_;
    std::map<int, SurfaceObject*> objects_;
    int lastId_ = 0;
};

}  // namespace ms
