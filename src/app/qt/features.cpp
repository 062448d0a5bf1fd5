#include "app/qt/features.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QToolBar>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "browser/qt/file_browser_controller.h"
#include "commands/qt/command_set.h"
#include "commands/qt/engine_controller.h"
#include "common/qt/run_state.h"
#include "common/qt/server_root_folder.h"
#include "common/qt/tab_panel.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/edit_commands_controller.h"
#include "documents/qt/history_controller.h"
#include "editing/qt/command_help_controller.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/input_sorting_choice.h"
#include "editing/qt/line_lock.h"
#include "editing/qt/popup_controller.h"
#include "editing/qt/recall_key.h"
#include "preview/qt/preview_controller.h"
#include "script/check_policy.h"
#include "script/command_catalog.h"
#include "script/engine_profile.h"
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
#include "script/qt/variables_controller.h"
#include "server/qt/name_help_controller.h"
#include "server/qt/server_data_watch.h"
#include "server/server_checks.h"

// Each feature adds its header and one line below, handing it the controls it works with; the
// order is the order of its key handlers (command popup first, then the editing keys, then
// Enter for the variable lookup).

namespace ms {

namespace {

// The items, monsters, maps and magic of the server the current file lies in, read in the
// background and again when its tables change; the script's names are checked against them.
// Which parameters name what comes from the signatures of the editor's command set.
struct ServerNames {
    ServerDataWatch* data = nullptr;
    std::shared_ptr<const NameParameters> parameters;
};
std::shared_ptr<ServerNames> installServerData(ScriptAnalysis& analysis, DocumentController& docs,
                                               MainWindow& window, CommandSet& commands) {
    auto names = std::make_shared<ServerNames>();
    names->data = new ServerDataWatch(&window);
    auto refresh = [&analysis, &commands, names] {
        names->parameters =
            std::make_shared<const NameParameters>(NameParameters::fromRecords(commands.table().records()));
        std::shared_ptr<const ServerData> server = names->data->data();
        if (!server) {
            analysis.setOutsideChecks(nullptr);
            return;
        }
        auto checks = std::make_shared<ScriptAnalysis::OutsideChecks>();
        checks->lines = [server, parameters = names->parameters](const ScriptModel& model, int first,
                                                                 int end) {
            std::vector<Diagnostic> out = scriptNameProblems(
                end - first, [&model, first](int n) { return model.lineText(first + n); }, *parameters,
                *server);
            for (Diagnostic& d : out) d.line += first;
            return out;
        };
        checks->file = [server](const std::string& path) { return serverListProblemsOf(*server, path); };
        analysis.setOutsideChecks(std::move(checks));
    };
    QObject::connect(names->data, &ServerDataWatch::changed, &analysis, refresh);
    QObject::connect(&commands, &CommandSet::changed, &analysis, refresh);
    refresh();
    auto follow = [data = names->data, &docs] {
        data->setEnvir(ServerDataWatch::envirHolding(docs.path(docs.current())));
    };
    QObject::connect(&docs, &DocumentController::stateChanged, names->data, follow);
    follow();  // the files named on the command line were opened before the features came
    return names;
}

// The words of the engine profile the tree names or shows, chosen as `check` chooses them, and
// loaded again only when what decides the choice changes. Null: the editor's command table.
struct TreeWords {
    std::string key;
    std::shared_ptr<const CommandCatalog> words;

    std::shared_ptr<const CommandCatalog> of(const std::string& envir, const CheckPolicy* policy,
                                             int editorEngine) {
        ProfileRequest request;
        request.folder = appContext().locations.dataFolderOf("profiles") + "profiles";
        request.envir = envir;
        if (policy && !policy->engine.empty())
            request.named = policy->engine, request.namedBy = policy->source;
        request.editorEngine = editorEngine;
        const std::string now = request.folder + '\n' + envir + '\n' + request.named + '\n' +
                                std::to_string(request.editorEngine);
        if (now != key) {
            key = now;
            ProfileChoice choice = chooseProfile(request);
            // A tree that names and shows no engine is checked with the command set of the editor's
            // engine, the one its popup and help show; so is one whose profile table is missing.
            words = choice.loaded && !choice.byEditorEngine
                        ? std::make_shared<const CommandCatalog>(choice.profile.catalog())
                        : nullptr;
        }
        return words;
    }
};

void installScriptAnalysis(MainWindow& window, PopupController& popup, SegmentIndex& segments) {
    CommandSet& commandSet = *window.commands();
    CommandTable* commands = &commandSet.table();
    const ServerRootFolder& serverRoot = *window.serverRoot();
    auto* analysis = new ScriptAnalysis(window.editor(), commands, &window);
    auto* tree = new ServerTree(serverRoot.path(), &window);
    std::shared_ptr<ServerNames> serverNames;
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
        auto treeWords = std::make_shared<TreeWords>();
        CommandSet* set = &commandSet;
        auto askTree = [analysis, tree, docs, treeWords, set] {
            tree->withTree([analysis, tree, docs, treeWords, set](std::shared_ptr<const TreeIndex> t) {
                // The tree's own check settings, read again with the tree: an edit of the file
                // counts from the next save or switch of document.
                // Without a server root the file's own Envir decides, as it does for `check` of
                // a single file: its settings and the engine its files show.
                const std::string path = docs->path(docs->current());
                std::string envir = tree->envirFolder();
                if (envir.empty()) envir = ServerDataWatch::envirHolding(path);
                std::optional<CheckPolicy> policy = policyForFile(envir, path, nullptr);
                analysis->setCommands(treeWords->of(envir, policy ? &*policy : nullptr, set->engine()));
                analysis->setPolicy(policy ? std::make_shared<const CheckPolicy>(std::move(*policy))
                                           : nullptr);
                analysis->setTree(std::move(t));
            });
        };
        QObject::connect(docs, &DocumentController::stateChanged, analysis,
                         [analysis, docs] { analysis->setPath(docs->path(docs->current())); });
        // The files named on the command line were opened before the features came: the current
        // one is placed in its tree now, not at its first edit or switch.
        analysis->setPath(docs->path(docs->current()));
        QMetaObject::invokeMethod(analysis, askTree, Qt::QueuedConnection);
        QObject::connect(docs, &DocumentController::documentStateChanged, tree, &ServerTree::invalidate);
        // Queued: documents closed as the window closes do not start a tree read the exit would
        // have to wait for.
        QObject::connect(docs, &DocumentController::documentStateChanged, analysis, askTree,
                         Qt::QueuedConnection);
        QObject::connect(docs, &DocumentController::stateChanged, analysis, askTree, Qt::QueuedConnection);
        // The editor's engine stands in for a tree that names and shows none.
        QObject::connect(&commandSet, &CommandSet::changed, analysis, askTree, Qt::QueuedConnection);
        serverNames = installServerData(*analysis, *docs, window, commandSet);
    }
    // Another engine's table names other commands: every line is read again.
    QObject::connect(&commandSet, &CommandSet::changed, analysis, &ScriptAnalysis::rebuild);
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
    new SegmentListSync(*analysis, window.control<QListWidget>("列表框1"), segments, &window);
    new SegmentFolding(*analysis, window.editor(), &window);
    // Before the navigation: F12 on a map id opens MapInfo.txt, elsewhere it goes to a label.
    if (serverNames && window.editor()) {
        const std::string& base = appContext().baseFolder;
        auto* names =
            new NameHelpController(*window.editor(), *analysis, *serverNames->data, window.documents(),
                                   base.empty() ? std::string() : base + kNameUseFileName, &window);
        names->setParameters([serverNames] { return serverNames->parameters; });
    }
    // Before the label navigation: F12 and Shift+F12 on a variable are the variables' own.
    auto* variables = new VariablesController(*analysis, window.editor(), window.documents(), *tree,
                                              window.control<TabPanel>("选择夹2"), &window);
    new NavigationController(*analysis, window.editor(), window.documents(), serverRoot.path(), &window);
    auto* references = new ReferencesController(*analysis, window.editor(), window.documents(), *tree,
                                                window.control<TabPanel>("选择夹2"), &window);
    variables->setPlacesView([references](const std::vector<VariablesController::Place>& places) {
        bool first = true;
        for (const VariablesController::Place& p : places) {
            references->showPlaces(p.file, p.path, p.line, p.column, p.text, first);
            first = false;
        }
    });
    new RenameController(*analysis, window.editor(), window.documents(), *tree, &window);
}

}  // namespace

void installFeatures(MainWindow& window) {
    const WindowControls& c = window.controls();
    EditorControl& editor = *c.editor;
    DocumentController& documents = *window.documents();
    CommandSet& commands = *window.commands();
    ServerRootFolder& serverRoot = *window.serverRoot();
    const Settings settings = appContext().settings();
    auto* run = new RunState(&window);  // a whole-script run holds the editor and the table
    auto* lineLock = new LineLock(editor);

    auto* popup = new PopupController(editor, *c.commandPopup, *c.helpBox, commands,
                                      *run);  // first: its key handler runs before every other
    new EditCommandsController(editor, documents, *c.commandPopup, *lineLock,
                               serverRoot);  // F1..F6, F9, context menu
    new VariableLookupController(editor, *c.commandPopup, *c.repairLineEnds,
                                 serverRoot);  // Enter: after the popup
    new FindReplaceController(editor, *c.findBox, *c.findButton, *c.findIgnoresCase, *c.replaceWhat,
                              *c.replaceWith, *c.replaceButton);
    auto* view =
        new ScriptViewController(editor, documents, *c.segmentList, *c.segmentSearchBox,
                                 *c.segmentSearchButton, *c.previewBox, *c.viewTimer, *lineLock, commands);
    auto* runner = new ConversionRunner(editor, documents, *c.progress, *c.viewTimer, *c.commandPopup,
                                        QList<QWidget*>{c.documentTabs, c.toolbar, c.historyBox}, commands,
                                        view->segments(), *run, settings);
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

    new EngineController(*c.engine3K, *c.engineSky, *c.engineBlue, *c.commandTree, *c.commandPopup, commands,
                         *run, settings,
                         appContext().locations.dataFolderOf("reference"));  // fills the tree
    new CommandHelpController(editor, *c.commandTree, *c.helpBox, commands);
    new InputSortingChoice(*c.inputSorting, settings);
    auto* recall = new RecallKey(window, *c.recallTimer);
    QObject::connect(recall, &RecallKey::recalled, &window, [&window] {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        window.restoreAndRaise();
    });
    new PreviewController(window, editor, *c.previewBox, *c.segmentList, *lineLock, view->segments(),
                          commands, settings);
    new FileBrowserController(*c.browserPage, documents, serverRoot,
                              settings);  // builds the browser page, the quick-open buttons included
    new HistoryController(
        *c.historyBox, *c.historyMenu, *c.browserPage, documents, editor, settings,
        [] { return sharedWritesLockPath(appContext().baseFolder); }, serverRoot);
    installScriptAnalysis(window, *popup, view->segments());
}

}  // namespace ms
