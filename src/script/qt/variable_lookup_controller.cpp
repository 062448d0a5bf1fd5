/*
 * Hooks the code editor's Enter key and the repair button. Enter with the command popup hidden
 * runs insertVariableSavePath on a text buffer over the editor, using the login script cache and
 * the server root, and shows any message it returns. The repair button replaces the whole text by
 * its line-end-repaired form in one replacement, keeping the caret on the same text and the same
 * first visible line.
 */
#include "script/qt/variable_lookup_controller.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_text_buffer.h"
#include "script/line_end_repair.h"

namespace ms {

VariableLookupController::VariableLookupController(EditorControl& editor, QWidget& popup,
                                                   QPushButton& repairButton, const ServerRootFolder& root)
    : QObject(&editor),
      editor_(editor),
      popup_(popup),
      root_(root),
      buffer_(std::make_unique<EditorTextBuffer>(editor)) {
    editor_.addKeyHandler([this](QKeyEvent* event) { return onKey(event); });
    connect(&repairButton, &QPushButton::clicked, this, &VariableLookupController::repairLineEnds);
}

VariableLookupController::~VariableLookupController() = default;

bool VariableLookupController::onKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // While the popup shows, Enter belongs to it and no lookup runs.
    if (!popup_.isHidden()) return false;
    lookUpVariable();
    // Returning false lets the editor still handle the key.
    return false;  // the line break follows the inserted path
}

std::string VariableLookupController::serverRoot() const { return root_.path(); }

void VariableLookupController::lookUpVariable() {
    LookupResult result = insertVariableSavePath(*buffer_, cache_, serverRoot());
    if (!result.message.empty()) info(QString::fromStdString(result.message));
}

void VariableLookupController::repairLineEnds() {
    std::string before = editor_.text();
    std::string after = ms::repairLineEnds(before);
    if (after == before) return;
    // One undoable edit; the caret and the view stay on the same text.
    long caret = editor_.currentPos();
    long caretAfter = caret;
    // Each lone CR before the caret gains an LF, moving the caret one further. For "a\rb" with the
    // caret at 3, i = 1 counts once, giving 4 in "a\r\nb".
    for (long i = 0; i < caret && i < static_cast<long>(before.size()); ++i)
        if (before[i] == '\r' && (i + 1 >= static_cast<long>(before.size()) || before[i + 1] != '\n'))
            ++caretAfter;
    int firstLine = editor_.firstVisibleLine();
    editor_.selectAllText();
    editor_.replaceSelection(after);
    editor_.gotoPos(caretAfter);
    // Scrolling by the difference restores the first visible line the replacement moved.
    editor_.lineScroll(0, firstLine - editor_.firstVisibleLine());
}

}  // namespace ms
