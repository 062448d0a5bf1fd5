#include "editing/qt/command_help_controller.h"

#include <QTreeWidget>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/qt/command_tree.h"
#include "common/text_codec.h"
#include "editing/command_help.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/help_box.h"

namespace ms {

CommandHelpController::CommandHelpController(MainWindow& window)
    : QObject(&window),
      window_(window) {
    connect(window.editor(), &EditorControl::leftButtonReleased, this, [this] { onEditorClick(); });
    if (auto* tree = window.control<QTreeWidget>("树型框1")) {
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* item) { onTreeDoubleClick(item); });
    }
}

void CommandHelpController::onEditorClick() {
    showHelp(window_, {});
    EditorControl& editor = *window_.editor();
    const std::string line = editor.lineText(editor.lineFromPosition(editor.currentPos()));
    const CommandTable& table = appContext().commands;
    if (int record = commandOfLine(table, toGbk(line))) showHelp(window_, helpText(table.record(record)));
}

void CommandHelpController::onTreeSelection() {
    auto* tree = window_.control<QTreeWidget>("树型框1");
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    if (!item) return;
    const CommandTable& table = appContext().commands;
    if (int record = commandOfTreeItem(table, toGbk(item->text(0).toStdString())))
        showHelp(window_, helpTextWithExplanation(table.record(record)));
}

void CommandHelpController::onTreeDoubleClick(QTreeWidgetItem* item) {
    const int record = commandTreeRecord(item);
    const CommandTable& table = appContext().commands;
    if (record < 1 || record > table.count()) return;
    EditorControl& editor = *window_.editor();
    editor.insertTextAt(editor.currentPos(), toUtf8(table.record(record).keyword));
    editor.setFocus();
}

}  // namespace ms
