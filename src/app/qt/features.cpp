#include "app/qt/features.h"

#include <QListWidget>
#include <QRadioButton>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/tab_panel.h"
#include "browser/qt/file_browser_controller.h"
#include "commands/qt/engine_controller.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/history_controller.h"
#include "editing/qt/command_help_controller.h"
#include "editing/qt/edit_commands_controller.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/input_sorting_choice.h"
#include "editing/qt/popup_controller.h"
#include "editing/qt/recall_key.h"
#include "preview/qt/preview_controller.h"
#include "script/qt/find_replace_controller.h"
#include "script/qt/navigation_controller.h"
#include "script/qt/problems_controller.h"
#include "script/qt/references_controller.h"
#include "script/qt/rename_controller.h"
#include "script/qt/script_analysis.h"
#include "script/qt/script_view_controller.h"
#include "script/qt/segment_folding.h"
#include "script/qt/segment_list_sync.h"
#include "script/qt/server_tree.h"
#include "script/qt/variable_lookup_controller.h"

// Each feature adds its header and one line below; the order is the order of its key handlers
// (command popup first, then the editing keys, then Enter for the variable lookup).

namespace ms {

namespace {

void installScriptAnalysis(MainWindow& window, PopupController& popup) {
    CommandTable* commands = &appContext().commands;
    auto* analysis = new ScriptAnalysis(window.editor(), commands, &window);
    if (DocumentController* docs = window.documents())
        QObject::connect(docs, &DocumentController::stateChanged, analysis,
                         [analysis, docs] { analysis->setPath(docs->path(docs->current())); });
    // Queued: the engine's command table is loaded by the radio's own handler first.
    for (const char* radio : {"单选框1", "单选框2", "单选框3"})
        QObject::connect(window.control<QRadioButton>(radio), &QRadioButton::toggled, analysis,
                         &ScriptAnalysis::rebuild, Qt::QueuedConnection);
    popup.setSectionSource([analysis, editor = window.editor()](long caret) {
        const ScriptLineInfo* line = analysis->lineInfo(editor->lineFromPosition(caret));
        if (!line) return PopupSection::Any;
        if (line->kind == LineKind::Text) return PopupSection::Text;
        if (line->section == SectionKind::If) return PopupSection::Conditions;
        if (line->section == SectionKind::Act || line->section == SectionKind::ElseAct)
            return PopupSection::Actions;
        return PopupSection::Any;
    });
    new ProblemsController(*analysis, window.editor(), window.control<TabPanel>("选择夹2"), commands,
                           &window);
    new SegmentListSync(*analysis, window.control<QListWidget>("列表框1"), appContext().segments, &window);
    new SegmentFolding(*analysis, window.editor(), &window);
    new NavigationController(*analysis, window.editor(), window.documents(), appContext().serverRoot,
                             &window);
    auto* tree = new ServerTree(appContext().serverRoot, &window);
    if (DocumentController* docs = window.documents())
        QObject::connect(docs, &DocumentController::documentStateChanged, tree, &ServerTree::invalidate);
    new ReferencesController(*analysis, window.editor(), window.documents(), *tree,
                             window.control<TabPanel>("选择夹2"), &window);
    new RenameController(*analysis, window.editor(), window.documents(), *tree, &window);
}

}  // namespace

void installFeatures(MainWindow& window) {
    (void)window;
    auto* popup = new PopupController(window);  // first: its key handler runs before every other
    new EditCommandsController(window);         // F1..F6, F9 and the context menu
    new VariableLookupController(window);       // Enter: after the popup and the tag keys
    new FindReplaceController(window);
    new ScriptViewController(window);
    new EngineController(window);  // fills the command tree
    new CommandHelpController(window);
    new InputSortingChoice(window);
    new RecallKey(window);
    new PreviewController(window);      // after the script view: it listens to its double clicks
    new FileBrowserController(window);  // builds the browser page, the quick-open buttons included
    new HistoryController(window);
    installScriptAnalysis(window, *popup);
}

}  // namespace ms
