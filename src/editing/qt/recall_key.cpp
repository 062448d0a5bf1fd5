#include "editing/qt/recall_key.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <windows.h>
#endif

#ifdef MIRSCRIPT_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace ms {

#ifdef Q_OS_WIN
namespace {
constexpr int kHotKeyId = 0x4D51;  // any id unique within the program

// The system's own hot key: Windows posts WM_HOTKEY to the window however the key arrives.
class HotKeyFilter : public QAbstractNativeEventFilter {
public:
    explicit HotKeyFilter(RecallKey& key)
        : key_(key) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != WM_HOTKEY || msg->wParam != kHotKeyId)
            return false;
        emit key_.recalled();
        return true;
    }

private:
    RecallKey& key_;
};
}  // namespace
#endif

RecallKey::RecallKey(QWidget& window, QTimer& pollTimer)
    : QObject(&window),
      window_(window) {
    Q_UNUSED(pollTimer);  // only the X11 poll ticks on it
#ifdef Q_OS_WIN
    if (RegisterHotKey(reinterpret_cast<HWND>(window.winId()), kHotKeyId, MOD_ALT | MOD_NOREPEAT, 'Q')) {
        auto* filter = new HotKeyFilter(*this);
        QAbstractEventDispatcher::instance()->installNativeEventFilter(filter);
        handle_ = filter;
    }
#endif
#ifdef MIRSCRIPT_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    handle_ = display;
    qKey_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_q));
    altLeft_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_Alt_L));
    altRight_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_Alt_R));
    connect(&pollTimer, &QTimer::timeout, this, [this] { poll(); });
#endif
}

RecallKey::~RecallKey() {
#ifdef Q_OS_WIN
    if (handle_) {
        UnregisterHotKey(reinterpret_cast<HWND>(window_.winId()), kHotKeyId);
        auto* filter = static_cast<HotKeyFilter*>(handle_);
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(filter);
        delete filter;
    }
#endif
#ifdef MIRSCRIPT_HAVE_X11
    if (handle_) XCloseDisplay(static_cast<Display*>(handle_));
#endif
}

void RecallKey::poll() {
#ifdef MIRSCRIPT_HAVE_X11
    if (!handle_ || !qKey_) return;
    char keys[32];
    XQueryKeymap(static_cast<Display*>(handle_), keys);
    auto down = [&keys](unsigned char code) { return code && (keys[code / 8] & (1 << (code % 8))); };
    const bool qDown = down(qKey_);
    // Act on the moment Q goes down with Alt held, once per press however long it is held.
    const bool pressed = qDown && !qWasDown_ && (down(altLeft_) || down(altRight_));
    qWasDown_ = qDown;
    if (!pressed) return;
    emit recalled();
#endif
}

}  // namespace ms
