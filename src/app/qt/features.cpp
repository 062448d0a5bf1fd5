#include "app/qt/features.h"

#include "app/qt/main_window.h"
#include "browser/qt/file_browser_controller.h"
#include "commands/qt/engine_controller.h"
#include "documents/qt/history_controller.h"
#include "editing/qt/command_help_controller.h"
#include "editing/qt/edit_commands_controller.h"
#include "editing/qt/input_sorting_choice.h"
#include "editing/qt/popup_controller.h"
#include "editing/qt/recall_key.h"
#include "preview/qt/preview_controller.h"
#include "script/qt/find_replace_controller.h"
#include "script/qt/script_view_controller.h"
#include "script/qt/variable_lookup_controller.h"

// Each feature adds its header and one line below; the order is the order of its key handlers
// (command popup first, then the editing keys, then Enter for the variable lookup).

namespace ms {

void installFeatures(MainWindow& window) {
    (void)window;
    new PopupController(window);           // first: its key handler runs before every other
    new EditCommandsController(window);    // F1..F6, F9 and the context menu
    new VariableLookupController(window);  // Enter: after the popup and the tag keys
    new FindReplaceController(window);
    new ScriptViewController(window);
    new EngineController(window);  // fills the command tree
    new CommandHelpController(window);
    new InputSortingChoice(window);
    new RecallKey(window);
    new PreviewController(window);      // after the script view: it listens to its double clicks
    new FileBrowserController(window);  // builds the browser page, the quick-open buttons included
    new HistoryController(window);
}

}  // namespace ms
