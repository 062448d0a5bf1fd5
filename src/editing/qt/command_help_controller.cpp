/*
 * Connects the editor and the command tree to the help box. Editor clicks and caret moves go
 * through caretPlace to find the caret's line, the command that opens it and the argument under
 * the caret, then pass help text to showHelp. Tree selections and double clicks try the item as a
 * reference item first and fall back to a command record. The click, caret and load handlers share
 * lastShown_, so a caret move rewrites the box only when the line, record or argument differs from
 * what was last shown.
 */
#include "editing/qt/command_help_controller.h"

#include <QTreeWidget>
#include <algorithm>

#include "commands/command_signature.h"
#include "commands/qt/command_set.h"
#include "commands/qt/command_tree.h"
#include "common/text_codec.h"
#include "editing/command_help.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/help_box.h"

namespace ms {

// The editor is the QObject parent, so this object and its connections are deleted with the
// editor.
CommandHelpController::CommandHelpController(EditorControl& editor, QTreeWidget& tree,
                                             QPlainTextEdit& helpBox, const CommandSet& commands)
    : QObject(&editor),
      editor_(editor),
      tree_(tree),
      helpBox_(helpBox),
      commands_(commands) {
    connect(&editor, &EditorControl::leftButtonReleased, this, [this] { onEditorClick(); });
    connect(&editor, &EditorControl::uiUpdated, this, [this] { onCaretMoved(); });
    // A switch of document or a load: the help shown was about a line of the text that left.
    connect(&editor, &EditorControl::documentLoaded, this, [this] {
        lastShown_ = {};
        showHelp(&helpBox_, {});
    });
    connect(&tree, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
    connect(&tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { onTreeDoubleClick(item); });
}

CommandHelpController::CaretPlace CommandHelpController::caretPlace() const {
    const EditorControl& editor = editor_;
    const long pos = editor.currentPos();
    const int line = editor.lineFromPosition(pos);
    const std::string text = editor.lineText(line);
    // Positions are byte offsets in the editor's text. The column is clamped at 0 so a position
    // before the line start cannot go negative.
    const size_t column = static_cast<size_t>(std::max(0L, pos - editor.positionFromLine(line)));
    CaretPlace place;
    place.line = line;
    place.text = toGbk(text);
    // The caret is measured by converting the prefix to GBK, because the byte counts differ
    // between the encodings. A caret after two Chinese characters sits at UTF-8 column 6 but at
    // GBK offset 4, the offset that argumentAtCaret and helpTextAtCaret work in.
    place.caret = toGbk(text.substr(0, std::min(column, text.size()))).size();
    place.record = commandOfLine(commands_.table(), place.text);
    return place;
}

// The box is emptied first, so a click on a line with no command leaves it blank. lastShown_ is
// updated even then, so the caret-move signal that follows the same click finds nothing new to
// show.
void CommandHelpController::onEditorClick() {
    showHelp(&helpBox_, {});
    const CaretPlace place = caretPlace();
    const CommandTable& table = commands_.table();
    lastShown_ = {place.line, place.record, argumentAtCaret(place.text, place.caret)};
    if (place.record)
        showHelp(&helpBox_, helpTextAtCaret(table.record(place.record), place.text, place.caret));
}

void CommandHelpController::onCaretMoved() {
    // Typing and arrow keys follow the parameter the caret is on, but only inside the arguments of
    // a command with a known signature, so the box is not emptied by every caret move elsewhere.
    const CaretPlace place = caretPlace();
    const CommandTable& table = commands_.table();
    if (!place.record || !commandSignature(table.record(place.record)).known) return;
    const int argument = argumentAtCaret(place.text, place.caret);
    const Shown now{place.line, place.record, argument};
    // A negative argument leaves the box as it is. So does an unchanged line, record and argument,
    // which stops the repeated uiUpdated signals for one caret place from redrawing the box.
    if (argument < 0 || now == lastShown_) return;
    lastShown_ = now;
    showHelp(&helpBox_, helpTextAtCaret(table.record(place.record), place.text, place.caret));
}

// A reference item with an explanation wins: its own text is the first line, followed by the
// explanation. Otherwise the item's text is looked up as a command, and an item that names no
// command changes nothing.
void CommandHelpController::onTreeSelection() {
    QTreeWidgetItem* item = tree_.currentItem();
    if (!item) return;
    const QString explanation = referenceExplanation(item);
    if (!explanation.isEmpty()) {
        QString text = item->text(0) + QStringLiteral("\r\n") + explanation;
        showHelp(&helpBox_, toGbk(text.toStdString()));
        return;
    }
    const CommandTable& table = commands_.table();
    if (int record = commandOfTreeItem(table, toGbk(item->text(0).toStdString())))
        showHelp(&helpBox_, helpTextWithExplanation(table.record(record)));
}

// Focus returns to the editor after an insertion so typing continues at the caret. A record
// outside 1..count inserts nothing.
void CommandHelpController::onTreeDoubleClick(QTreeWidgetItem* item) {
    const QString insert = referenceInsertText(item);
    if (!insert.isEmpty()) {
        editor_.insertTextAt(editor_.currentPos(), insert.toStdString());
        editor_.setFocus();
        return;
    }
    const int record = commandTreeRecord(item);
    const CommandTable& table = commands_.table();
    if (record < 1 || record > table.count()) return;
    // The keyword is stored as GBK and the editor holds UTF-8, so it is converted before
    // insertion.
    editor_.insertTextAt(editor_.currentPos(), toUtf8(table.record(record).keyword));
    editor_.setFocus();
}

}  // namespace ms
