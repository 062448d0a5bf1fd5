#include "app/qt/features.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QToolBar>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/tab_panel.h"
#include "browser/qt/file_browser_controller.h"
#include "commands/qt/engine_controller.h"
#include "common/text_codec.h"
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
#include "script/check_policy.h"
#include "script/qt/conversion_runner.h"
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
#include "server/qt/name_help_controller.h"
#include "server/qt/server_data_watch.h"

// Each feature adds its header and one line below, handing it the controls it works with; the
// order is the order of its key handlers (command popup first, then the editing keys, then
// Enter for the variable lookup).

namespace ms {

namespace {

// The items, monsters, maps and magic of the server the current file lies in, read in the
// background and again when its tables change; the script's names are checked against them.
ServerDataWatch* installServerData(ScriptAnalysis& analysis, DocumentController& docs, MainWindow& window) {
    auto* data = new ServerDataWatch(&window);
    QObject::connect(data, &ServerDataWatch::changed, &analysis,
                     [&analysis, data] { analysis.setServerData(data->data()); });
    auto follow = [data, &docs] { data->setEnvir(ServerDataWatch::envirHolding(docs.path(docs.current()))); };
    QObject::connect(&docs, &DocumentController::stateChanged, data, follow);
    follow();  // the files named on the command line were opened before the features came
    return data;
}

void installScriptAnalysis(MainWindow& window, PopupController& popup) {
    CommandTable* commands = &appContext().commands;
    auto* analysis = new ScriptAnalysis(window.editor(), commands, &window);
    auto* tree = new ServerTree(appContext().serverRoot, &window);
    ServerDataWatch* serverData = nullptr;
    if (DocumentController* docs = window.documents()) {
        // Documents with unsaved changes are read from their tabs, the current one from the
        // editor: a check, a reference list or a rename sees what the user sees.
        tree->setOpenTexts([docs, editor = window.editor()] {
            std::unordered_map<std::string, std::string> texts;
            const DocumentSet& set = docs->documents();
            for (int i = 1; i <= set.count(); ++i) {
                const DocumentEntry& entry = set.at(i);
                if (entry.saved || entry.path.empty()) continue;
                texts.insert_or_assign(entry.path,
                                       toGbk(i == set.current() && editor ? editor->textView() : entry.text));
            }
            return texts;
        });
        // A save, a load or a close may change what the tree holds: it is read again when next
        // asked. The script model asks whenever the document changes, and the answer (later, from
        // the tree's worker) is for whatever document is current then.
        auto askTree = [analysis, tree, docs] {
            tree->withTree([analysis, tree, docs](std::shared_ptr<const TreeIndex> t) {
                // The tree's own check settings, read again with the tree: an edit of the file
                // counts from the next save or switch of document.
                std::optional<CheckPolicy> policy =
                    policyForFile(tree->envirFolder(), docs->path(docs->current()), nullptr);
                analysis->setPolicy(policy ? std::make_shared<const CheckPolicy>(std::move(*policy))
                                           : nullptr);
                analysis->setTree(std::move(t));
            });
        };
        QObject::connect(docs, &DocumentController::stateChanged, analysis,
                         [analysis, docs] { analysis->setPath(docs->path(docs->current())); });
        QObject::connect(docs, &DocumentController::documentStateChanged, tree, &ServerTree::invalidate);
        // Queued: documents closed as the window closes do not start a tree read the exit would
        // have to wait for.
        QObject::connect(docs, &DocumentController::documentStateChanged, analysis, askTree,
                         Qt::QueuedConnection);
        QObject::connect(docs, &DocumentController::stateChanged, analysis, askTree, Qt::QueuedConnection);
        serverData = installServerData(*analysis, *docs, window);
    }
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
    // Before the navigation: F12 on a map id opens MapInfo.txt, elsewhere it goes to a label.
    if (serverData && window.editor()) {
        const std::string& base = appContext().baseFolder;
        new NameHelpController(*window.editor(), *analysis, *serverData, window.documents(),
                               base.empty() ? std::string() : base + kNameUseFileName, &window);
    }
    new NavigationController(*analysis, window.editor(), window.documents(), appContext().serverRoot,
                             &window);
    new ReferencesController(*analysis, window.editor(), window.documents(), *tree,
                             window.control<TabPanel>("选择夹2"), &window);
    new RenameController(*analysis, window.editor(), window.documents(), *tree, &window);
}

}  // namespace

void installFeatures(MainWindow& window) {
    const WindowControls& c = window.controls();
    EditorControl& editor = *c.editor;
    DocumentController& documents = *window.documents();
    auto* lineLock = new LineLock(editor);

    auto* popup = new PopupController(editor, *c.commandPopup,
                                      *c.helpBox);  // first: its key handler runs before every other
    new EditCommandsController(editor, documents, *c.commandPopup, *lineLock);  // F1..F6, F9, context menu
    new VariableLookupController(editor, *c.commandPopup, *c.repairLineEnds);   // Enter: after the popup
    new FindReplaceController(editor, *c.findBox, *c.findButton, *c.findIgnoresCase, *c.replaceWhat,
                              *c.replaceWith, *c.replaceButton);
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
    installScriptAnalysis(window, *popup);
}

}  // namespace ms
