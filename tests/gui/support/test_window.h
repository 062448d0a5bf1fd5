#pragma once
// The main window as the widget tests start it: any window before it closed, a new one made and
// started up on the named files, `afterStartUp` run (the command table or folders a test puts in
// place), then waited for until exposed, or active where `active` (shortcuts need an active
// window), and the editor given the focus where `focusEditor`. False, with a warning naming the
// step, when the window does not start or show; what was made so far stays in `window`.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/main_window.h"

namespace ms::test {

struct WindowStart {
    std::vector<std::string> files;
    std::function<void()> afterStartUp;
    bool active = false;
    bool focusEditor = false;
};

bool startWindow(std::unique_ptr<MainWindow>& window, const WindowStart& how = {});

}  // namespace ms::test
