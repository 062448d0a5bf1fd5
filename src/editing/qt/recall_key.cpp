#include "editing/qt/recall_key.h"

#include <QGuiApplication>
#include <QTimer>

#include "app/qt/main_window.h"

#ifdef MIRSCRIPT_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace ms {

RecallKey::RecallKey(MainWindow& window) : QObject(&window), window_(window) {
#ifdef MIRSCRIPT_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    display_ = display;
    qKey_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_q));
    altLeft_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_Alt_L));
    altRight_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_Alt_R));
    if (auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟3")))
        connect(timer, &QTimer::timeout, this, [this] { poll(); });
#endif
}

RecallKey::~RecallKey() {
#ifdef MIRSCRIPT_HAVE_X11
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
#endif
}

void RecallKey::poll() {
#ifdef MIRSCRIPT_HAVE_X11
    if (!display_ || !qKey_) return;
    char keys[32];
    XQueryKeymap(static_cast<Display*>(display_), keys);
    auto down = [&keys](unsigned char code) { return code && (keys[code / 8] & (1 << (code % 8))); };
    const bool qDown = down(qKey_);
    // Act on the moment Q goes down with Alt held, once per press however long it is held.
    const bool pressed = qDown && !qWasDown_ && (down(altLeft_) || down(altRight_));
    qWasDown_ = qDown;
    if (!pressed) return;
    window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
    window_.restoreAndRaise();
#endif
}

}  // namespace ms
