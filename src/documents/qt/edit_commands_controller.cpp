/*
 * Builds the editor's own context menu from contextMenuItems and pops it up on a right-button
 * press, with each item enabled for the current selection. It runs the chosen command, and F1 to
 * F12 run items too. Text-changing commands mark the current document modified through
 * DocumentController. Reopen commands hand the encoding to reopenCurrentAs.
 */
#include "documents/qt/edit_commands_controller.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <Qsci/qsciscintillabase.h>

#include "common/qt/server_root_folder.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/referenced_file.h"
#include "editing/edit_commands.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_text_buffer.h"
#include "editing/qt/line_lock.h"

namespace ms {

EditCommandsController::EditCommandsController(EditorControl& editor, DocumentController& documents,
                                               QListWidget& popup, LineLock& lineLock,
                                               const ServerRootFolder& root)
    : QObject(&editor),
      editor_(editor),
      documents_(documents),
      popup_(popup),
      lineLock_(lineLock),
      root_(root),
      buffer_(std::make_unique<EditorTextBuffer>(editor)) {
    // The menu is parented to the editor, so Qt deletes it with the editor.
    menu_ = new QMenu(&editor);
    menu_->setObjectName(QStringLiteral("tg"));
    // A separator adds only a divider. Every other item gets an action whose object name is the
    // item's text, which openContextMenu later uses to find the item again.
    for (const ContextMenuItem& item : contextMenuItems()) {
        if (item.command == EditCommand::Separator) {
            menu_->addSeparator();
            continue;
        }
        QString text = QString::fromStdString(item.text);
        std::string label = shortcutLabel(item);
        // The label after a tab shows as the item's shortcut; the key itself is handled below,
        // so one press runs the item once.
        if (!label.empty()) text += QLatin1Char('\t') + QString::fromStdString(label);
        QAction* action = menu_->addAction(text);
        action->setObjectName(QString::fromStdString(item.text));
        connect(action, &QAction::triggered, this, [this, &item] { run(item); });
    }
    // Our menu replaces the editor component's built-in one.
    editor_.setContextMenuPolicy(Qt::PreventContextMenu);
    // The menu is positioned in viewport coordinates, and the viewport is also kept from raising a
    // menu of its own.
    editor_.viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(&editor_, &EditorControl::rightButtonPressed, this,
            [this](QPoint pos, Qt::KeyboardModifiers) { openContextMenu(pos); });
    // onKey always answers false, so the editor still handles every key after it.
    editor_.addKeyHandler([this](QKeyEvent* event) { return onKey(event); });
}

EditCommandsController::~EditCommandsController() = default;

// The selection is read before setFocus and set again after it, so the items are judged on the
// selection the user sees.
void EditCommandsController::openContextMenu(const QPoint& pos) {
    long start = editor_.selectionStart();
    long end = editor_.selectionEnd();
    editor_.setFocus();
    editor_.setSel(start, end);
    const auto& items = contextMenuItems();
    // Each action is matched to the item with the same text and enabled from isItemEnabled over
    // the saved range.
    for (QAction* action : menu_->actions()) {
        for (const ContextMenuItem& item : items)
            if (action->objectName() == QString::fromStdString(item.text))
                action->setEnabled(isItemEnabled(item, start, end));
    }
    menu_->popup(editor_.viewport()->mapToGlobal(pos));
}

// Only Cut, Paste, Delete and DeleteLine mark the document modified here. Copy and the selecting,
// opening and locking commands leave the text as it is.
void EditCommandsController::run(const ContextMenuItem& item) {
    switch (item.command) {
    case EditCommand::Separator:
        break;
    case EditCommand::Cut:
        editor_.cut();
        markModified();
        break;
    case EditCommand::Copy:
        editor_.copy();
        break;
    case EditCommand::Paste:
        // The pasted line ends become the document's own (the editor converts them on paste).
        editor_.paste();
        markModified();
        break;
    case EditCommand::SelectAll:
        editor_.selectAllText();
        break;
    case EditCommand::Delete:
        buffer_->clear();
        markModified();
        break;
    case EditCommand::DeleteLine:
        deleteCaretLine(*buffer_);
        markModified();
        break;
    case EditCommand::SelectLine:
        selectCaretLine(*buffer_);
        break;
    case EditCommand::OpenFile:
        ms::openReferencedFile(editor_, documents_, root_.path());
        break;
    case EditCommand::InsertTag:
        insertTag(item.tag, item.caretOffset);
        break;
    case EditCommand::LockLine:
        lockCaretLine();
        break;
    case EditCommand::ReopenAsGbk:
    // Both reopen items share one case; the command alone picks GBK or UTF-8, and reopenCurrentAs
    // asks before dropping changes.
    case EditCommand::ReopenAsUtf8:
        documents_.reopenCurrentAs(item.command == EditCommand::ReopenAsGbk ? TextEncoding::Gbk
                                                                            : TextEncoding::Utf8);
        break;
    }
}

void EditCommandsController::insertTag(const std::string& tag, int offset) {
    ms::insertTag(*buffer_, tag, offset);
    editor_.setFocus();
}

void EditCommandsController::lockCaretLine() { lineLock_.lock(caretLine(*buffer_)); }

// While the popup list is shown, function keys are left to the editor and popup. Otherwise F1 to
// F12 become 1 to 12, so F3 looks up item 3.
bool EditCommandsController::onKey(QKeyEvent* event) {
    if (popupShown()) return false;
    int key = event->key();
    if (key < Qt::Key_F1 || key > Qt::Key_F12) return false;
    if (const ContextMenuItem* item = itemForFunctionKey(key - Qt::Key_F1 + 1)) run(*item);
    return false;  // the editor still sees the key, as it always has
}

// The popup list counts as shown whenever it is not hidden.
bool EditCommandsController::popupShown() const { return !popup_.isHidden(); }

void EditCommandsController::markModified() {
    // A read-only editor (a conversion run) refused the edit: the document did not change.
    if (editor_.isReadOnly()) return;
    documents_.markModified();
}

}  // namespace ms
