// The recall key on a real X server (run under Xvfb): keys typed by another client through XTEST
// reach it as raw events without the timer ticking, and only Alt+Q recalls.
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
};

namespace {
void typeElsewhere(const QString& keys) {
    // xdotool sends through XTEST, as a key typed into another program's window would arrive.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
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

QTEST_MAIN(RecallKeyX11Test)
#include "recall_key_x11_test.moc"
