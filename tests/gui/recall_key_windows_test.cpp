// The recall key as a Windows system hot key (run with the windows platform, under wine on Xvfb):
// keys sent through the system's input queue reach it whichever window has the focus, only Alt+Q
// recalls, and a key that is gone gives the hot key back.
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <vector>

#include <windows.h>

#include "editing/qt/recall_key.h"

using namespace ms;

class RecallKeyWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyAltQRecalls();
    void aKeyThatIsGoneGivesTheHotKeyBack();
};

namespace {
// Presses the keys in order and releases them in reverse, as typed into any program.
void type(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    QCOMPARE(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}
}  // namespace

void RecallKeyWindowsTest::onlyAltQRecalls() {
    if (QGuiApplication::platformName() != QLatin1String("windows")) QSKIP("needs the windows platform");
    QWidget window, other;
    window.show();
    other.show();
    other.activateWindow();
    QTimer pollTimer;
    RecallKey key(window, pollTimer);
    QVERIFY(key.active());
    QVERIFY(!key.polling());
    QSignalSpy recalled(&key, &RecallKey::recalled);
    type({VK_MENU, 'Q'});
    QTRY_COMPARE(recalled.count(), 1);
    // Messages arrive in order: once the later Alt+Q counted, the keys before it were seen.
    type({'Q'});
    type({VK_MENU, 'W'});
    type({VK_CONTROL, 'Q'});
    type({VK_MENU, 'Q'});
    QTRY_COMPARE(recalled.count(), 2);
}

void RecallKeyWindowsTest::aKeyThatIsGoneGivesTheHotKeyBack() {
    if (QGuiApplication::platformName() != QLatin1String("windows")) QSKIP("needs the windows platform");
    QWidget first, second;
    first.show();
    second.show();
    QTimer pollTimer;
    auto key = std::make_unique<RecallKey>(first, pollTimer);
    QVERIFY(key->active());
    {
        RecallKey taken(second, pollTimer);  // the system gives one hot key to one owner
        QVERIFY(!taken.active());
    }
    key.reset();
    RecallKey again(second, pollTimer);
    QVERIFY(again.active());
    QSignalSpy recalled(&again, &RecallKey::recalled);
    type({VK_MENU, 'Q'});
    QTRY_COMPARE(recalled.count(), 1);
}

QTEST_MAIN(RecallKeyWindowsTest)
#include "recall_key_windows_test.moc"
