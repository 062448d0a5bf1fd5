// The recall key on a real X server (run under Xvfb): keys typed by another client through XTEST
// reach it as raw events without the timer ticking, and only Alt+Q recalls. While the window is
// the active one nothing is listened to, and what the keys did meanwhile is not misread later.
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "editing/qt/recall_key.h"

using namespace ms;

class RecallKeyX11Test : public QObject {
    Q_OBJECT
private slots:
    void listensWithoutPolling();
    void restsWhileTheWindowIsActive();
};

namespace {
void xdotool(const QString& command, const QString& keys) {
    // xdotool sends through XTEST, as a key typed into another program's window would arrive.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {command, keys}), 0);
}
void typeElsewhere(const QString& keys) { xdotool(QStringLiteral("key"), keys); }

void activate(QWidget& window) {
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
}
}  // namespace

void RecallKeyX11Test::listensWithoutPolling() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (run under Xvfb)");
    QWidget window;
    QTimer pollTimer;
    pollTimer.start(50);
    RecallKey key(window, pollTimer);
    QVERIFY(key.active());
    QVERIFY(!key.polling());
    QVERIFY(!pollTimer.isActive());

    QSignalSpy recalled(&key, &RecallKey::recalled);
    typeElsewhere(QStringLiteral("alt+q"));
    QTRY_COMPARE(recalled.count(), 1);
    // Events arrive in order, so once the later Alt+Q has counted, the plain keys before it were seen.
    typeElsewhere(QStringLiteral("q"));
    typeElsewhere(QStringLiteral("alt+w"));
    typeElsewhere(QStringLiteral("alt+q"));
    QTRY_COMPARE(recalled.count(), 2);
    QCOMPARE(recalled.count(), 2);
}

void RecallKeyX11Test::restsWhileTheWindowIsActive() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (run under Xvfb)");
    QWidget window, other;
    window.show();
    other.show();
    activate(other);
    QTimer pollTimer;
    RecallKey key(window, pollTimer);
    QVERIFY(key.listening());
    QSignalSpy recalled(&key, &RecallKey::recalled);

    // Alt goes down while the key listens (the recall proves it was seen) ...
    xdotool(QStringLiteral("keydown"), QStringLiteral("alt"));
    typeElsewhere(QStringLiteral("q"));
    QTRY_COMPARE(recalled.count(), 1);
    // ... and comes up while the window is active and nothing is listened to.
    activate(window);
    QTRY_VERIFY(!key.listening());
    xdotool(QStringLiteral("keyup"), QStringLiteral("alt"));
    typeElsewhere(QStringLiteral("alt+q"));  // into the active window itself: nothing to recall

    activate(other);
    QTRY_VERIFY(key.listening());
    typeElsewhere(QStringLiteral("q"));  // a plain Q: Alt is not taken as still held
    typeElsewhere(QStringLiteral("alt+q"));
    QTRY_COMPARE(recalled.count(), 2);
    QCOMPARE(recalled.count(), 2);
}

QTEST_MAIN(RecallKeyX11Test)
#include "recall_key_x11_test.moc"
