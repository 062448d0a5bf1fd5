/*
 * Holds one process-wide refresher and runs it only while check box 选择框1 is checked.
 */
#include "editing/qt/preview_refresh_hook.h"

#include <QCheckBox>

#include "app/qt/main_window.h"

namespace ms {

namespace {
std::function<void()>& refresher() {
    // A function-local static is built on first use, so setting it during start-up cannot precede
    // its construction.
    static std::function<void()> f;
    return f;
}
}  // namespace

void setPreviewRefresher(std::function<void()> f) { refresher() = std::move(f); }

void refreshPreviewIfShown(const MainWindow& window) {
    auto* visual = window.control<QCheckBox>("选择框1");
    // A missing box, an unchecked box or an unset refresher each mean nothing runs.
    if (visual && visual->isChecked() && refresher()) refresher()();
}

}  // namespace ms
