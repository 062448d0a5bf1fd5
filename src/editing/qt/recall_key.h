#pragma once
// Alt+Q from any program brings the main window to the front. The key is never grabbed, so other
// programs still receive it. On X11 the server's raw key events (XInput 2) wake the program only
// when a key moves, and only while the window is not the active one (there is nothing to bring
// forward then, and typing into the editor should not wake it twice more per key); a server without XInput 2
// falls back to polling the key state on the 50 ms timer 时钟3, which is otherwise kept stopped so an idle
// editor stays idle. On Windows it is a system hot key. Where neither exists (Wayland, offscreen, no X11 at
// build time) the feature is off and costs nothing. Parented to the window; recalled() asks for the window to
// come forward.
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
    bool polling() const { return polling_; }           // true only on the X11 fallback
    bool listening() const { return listening_; }       // raw key events selected (X11)

signals:
    void recalled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listenWhileInactive();
    void poll();
    void readEvents();
    void keyMoved(unsigned keycode, bool down);

    QWidget& window_;
    void* handle_ = nullptr;  // the X connection of the poll, or the hot key's event filter
    unsigned char qKey_ = 0, altLeft_ = 0, altRight_ = 0;
    bool qWasDown_ = false;
    bool altLeftDown_ = false, altRightDown_ = false;
    bool polling_ = false;
    bool listening_ = false;
    int xiOpcode_ = -1;  // the XInput extension's major opcode, once its raw events are selected
};

}  // namespace ms
