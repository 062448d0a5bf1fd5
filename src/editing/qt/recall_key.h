#pragma once
// Alt+Q from any program brings the main window to the front. On X11 the key state is polled on
// the 50 ms timer 时钟3 (one XQueryKeymap per tick; the key is not grabbed, so other programs
// still receive it); on Windows it is a system hot key. Where neither exists (Wayland,
// offscreen, no X11 at build time) the feature is off and costs nothing. Parented to the window;
// recalled() asks for the window to come to the front.
#include <QObject>

class QTimer;
class QWidget;

namespace ms {

class RecallKey : public QObject {
    Q_OBJECT
public:
    // pollTimer: the 50 ms tick of the X11 poll (时钟3).
    RecallKey(QWidget& window, QTimer& pollTimer);
    ~RecallKey() override;

    bool active() const { return handle_ != nullptr; }  // false where the feature is off

signals:
    void recalled();

private:
    void poll();

    QWidget& window_;
    void* handle_ = nullptr;  // the X connection of the poll, or the hot key's event filter
    unsigned char qKey_ = 0, altLeft_ = 0, altRight_ = 0;
    bool qWasDown_ = false;
};

}  // namespace ms
