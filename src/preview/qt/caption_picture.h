#pragma once
// Captions of the dialog preview: buttons, markers and colour-cycling frames are pictures of
// their caption, 12 px high and as wide as the caption drawn in the preview font, with the
// caption in its colour over the surface's background colour. An empty caption gives a null
// picture (shows nothing).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace ms {

// The surface's background colour, the colour captions are drawn over.
inline const QColor kSurfaceBackground{0, 0, 0};
// Height of a caption picture and where its baseline sits: an ideograph of the 12 px font fills
// the picture from top to bottom.
constexpr int kCaptionHeight = 12;
constexpr int kCaptionBaseline = 10;

// The application's default GUI font family at 12 px, the size the game draws dialogs in.
QFont previewFont();
QImage renderCaption(const QString& caption, const QColor& colour);

}  // namespace ms
