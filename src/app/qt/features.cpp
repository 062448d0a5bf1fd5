#include "app/qt/features.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QToolBar>

#include "app/qt/main_window.h"
#include "browser/qt/file_browser_controller.h"
#include "commands/qt/engine_controller.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/history_controller.h"
#include "editing/qt/command_help_controller.h"
#include "editing/qt/edit_commands_controller.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/input_sorting_choice.h"
#include "editing/qt/line_lock.h"
#include "editing/qt/popup_controller.h"
#include "editing/qt/recall_key.h"
#include "preview/qt/preview_controller.h"
#include "script/qt/conversion_runner.h"
#include "script/qt/find_replace_controller.h"
#include "script/qt/script_view_controller.h"
#include "script/qt/variable_lookup_controller.h"

// Each feature adds its header and one line below, handing it the controls it works with; the
// order is the order of its key handlers (command popup first, then the editing keys, then
// Enter for the variable lookup).

namespace ms {

void installFeatures(MainWindow& window) {
    const WindowControls& c = window.controls();
    EditorControl& editor = *c.editor;
    DocumentController& documents = *window.documents();
    auto* lineLock = new LineLock(editor);

    new PopupController(editor, *c.commandPopup,
                        *c.helpBox);  // first: its key handler runs before every other
    new EditCommandsController(editor, documents, *c.commandPopup, *lineLock);  // F1..F6, F9, context menu
    new VariableLookupController(editor, *c.commandPopup, *c.repairLineEnds);   // Enter: after the popup
    new FindReplaceController(editor, *c.findBox, *c.findButton, *c.replaceWhat, *c.replaceWith,
                              *c.replaceButton);
    auto* view = new ScriptViewController(editor, documents, *c.segmentList, *c.segmentSearchBox,
                                          *c.segmentSearchButton, *c.previewBox, *c.viewTimer, *lineLock);
    auto* runner = new ConversionRunner(editor, documents, *c.progress, *c.viewTimer, *c.commandPopup,
                                        QList<QWidget*>{c.documentTabs, c.toolbar, c.historyBox});
    QObject::connect(runner, &ConversionRunner::segmentsReplaced, view, &ScriptViewController::refillList);
    QObject::connect(runner, &ConversionRunner::finished, view, &ScriptViewController::refreshIndex);
    const ToolbarActions& actions = c.toolbarActions;
    using Op = ConversionRunner::Operation;
    QObject::connect(actions[ToolbarAction::ToEnglish], &QAction::triggered, runner,
                     [runner] { runner->start(Op::ToEnglish); });
    QObject::connect(actions[ToolbarAction::ToChinese], &QAction::triggered, runner,
                     [runner] { runner->start(Op::ToChinese); });
    QObject::connect(actions[ToolbarAction::Tidy], &QAction::triggered, runner,
                     [runner] { runner->start(Op::Tidy); });

    new EngineController(*c.engine3K, *c.engineSky, *c.engineBlue, *c.commandTree,
                         *c.commandPopup);  // fills the tree
    new CommandHelpController(editor, *c.commandTree, *c.helpBox);
    new InputSortingChoice(*c.inputSorting);
    auto* recall = new RecallKey(window, *c.recallTimer);
    QObject::connect(recall, &RecallKey::recalled, &window, [&window] {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        window.restoreAndRaise();
    });
    new PreviewController(window, editor, *c.previewBox, *c.segmentList, *lineLock);
    new FileBrowserController(*c.browserPage,
                              documents);  // builds the browser page, the quick-open buttons included
    new HistoryController(*c.historyBox, *c.historyMenu, *c.browserPage, documents, editor);
}

}  // namespace ms
