#include "editing/qt/recall_key.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <windows.h>
#endif

#ifdef MIRSCRIPT_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#endif

namespace ms {

#ifdef MIRSCRIPT_HAVE_X11
namespace {
// Raw key events reach every client that selects them on the root window, whoever has the focus
// and whether or not a grab is active (XInput 2.1 and later; 2.0 delivers them outside grabs).
int xinputOpcode(Display* display) {
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) return -1;
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) return -1;
    return opcode;
}

// Selects the raw key events on the root window, or with on == false drops them again.
bool selectRawKeys(Display* display, bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
    XFlush(display);
    return true;
}
}  // namespace
#endif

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
    xiOpcode_ = xinputOpcode(display);
    if (xiOpcode_ >= 0 && selectRawKeys(display, true)) {
        listening_ = true;
        pollTimer.stop();
        auto* notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
        readEvents();  // events that arrived with the replies above are already queued
        window_.installEventFilter(this);
        listenWhileInactive();
        return;
    }
    xiOpcode_ = -1;
    polling_ = true;
    connect(&pollTimer, &QTimer::timeout, this, [this] { poll(); });
    if (!pollTimer.isActive()) pollTimer.start(50);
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

bool RecallKey::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::ActivationChange) listenWhileInactive();
    return QObject::eventFilter(watched, event);
}

void RecallKey::listenWhileInactive() {
#ifdef MIRSCRIPT_HAVE_X11
    // While the window itself has the focus every key typed into it would wake the program a
    // second and a third time (press and release), for a recall that has nothing to do.
    const bool wanted = !window_.isActiveWindow();
    if (wanted == listening_) return;
    auto* display = static_cast<Display*>(handle_);
    if (!selectRawKeys(display, wanted)) return;
    listening_ = wanted;
    if (!wanted) return;
    // Keys that moved while nobody listened: start again from the keyboard as it is now, so an
    // Alt released meanwhile is not taken as still held.
    char keys[32];
    XQueryKeymap(display, keys);
    auto down = [&keys](unsigned char code) { return code && (keys[code / 8] & (1 << (code % 8))); };
    altLeftDown_ = down(altLeft_);
    altRightDown_ = down(altRight_);
    qWasDown_ = down(qKey_);
#endif
}

void RecallKey::readEvents() {
#ifdef MIRSCRIPT_HAVE_X11
    auto* display = static_cast<Display*>(handle_);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != xiOpcode_) continue;
        if (!XGetEventData(display, &cookie)) continue;
        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
            keyMoved(static_cast<unsigned>(raw->detail), cookie.evtype == XI_RawKeyPress);
        }
        XFreeEventData(display, &cookie);
    }
#endif
}

void RecallKey::keyMoved(unsigned keycode, bool down) {
    // Alt is followed through the events too: by the time a quick Alt+Q is read, the keys may
    // already be up again, so asking the server for the key state then would miss it.
    if (keycode == altLeft_) altLeftDown_ = down;
    if (keycode == altRight_) altRightDown_ = down;
    if (!qKey_ || keycode != qKey_) return;
    // Auto-repeat sends further presses without releases: act once per press.
    const bool pressed = down && !qWasDown_;
    qWasDown_ = down;
    if (pressed && (altLeftDown_ || altRightDown_)) emit recalled();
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
