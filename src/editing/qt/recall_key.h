#pragma once
// Alt+Q from any program brings the main window to the front. On X11 the key state is polled on
// the 50 ms timer 时钟3 (one XQueryKeymap per tick; the key is not grabbed, so other programs
// still receive it); on Windows it is a system hot key. Where neither exists (Wayland,
// offscreen, no X11 at build time) the feature is off and costs nothing. Parented to the window.
#include <QObject>

namespace ms {

class MainWindow;

class RecallKey : public QObject {
    Q_OBJECT
public:
    explicit RecallKey(MainWindow& window);
    ~RecallKey() override;

    bool active() const { return handle_ != nullptr; }  // false where the feature is off

private:
    void poll();

    MainWindow& window_;
    void* handle_ = nullptr;  // the X connection of the poll, or the hot key's event filter
    unsigned char qKey_ = 0, altLeft_ = 0, altRight_ = 0;
    bool qWasDown_ = false;
};

}  // namespace ms
