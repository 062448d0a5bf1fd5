/*
 * Starts a fresh MainWindow for a widget test and waits until it is exposed or active, as the
 * WindowStart options ask. The afterStartUp hook runs after startUp and before that wait, so its
 * changes are in place before the test touches the window.
 */
#include "support/test_window.h"

#include <QTest>
#include <QtGlobal>

#include "app/qt/startup.h"
#include "editing/qt/editor_control.h"

namespace ms::test {

bool startWindow(std::unique_ptr<MainWindow>& window, const WindowStart& how) {
    // The old window goes first, so that it never overlaps the new one.
    window.reset();
    window = std::make_unique<MainWindow>();
    if (!startUp(*window, how.files)) {
        qWarning("the main window did not start up");
        return false;
    }
    if (how.afterStartUp) how.afterStartUp();
    if (how.active) {
        window->activateWindow();
        // qWaitForWindowActive returns false when it times out, and the start then ends with a
        // warning.
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("the main window did not become active");
            return false;
        }
    } else if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("the main window was not shown");
        return false;
    }
    if (how.focusEditor) window->editor()->setFocus();
    return true;
}

}  // namespace ms::test
