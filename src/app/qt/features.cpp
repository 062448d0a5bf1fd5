#include "app/qt/features.h"

#include "app/qt/main_window.h"
#include "script/qt/script_view_controller.h"

// Each feature adds its header and one line below; the order is the order of its key handlers
// (command popup first, then the editing keys, then Enter for the variable lookup).

namespace ms {

void installFeatures(MainWindow& window) {
    (void)window;
    new ScriptViewController(window);
}

}  // namespace ms
