#pragma once
// The code editor's context menu as plain data: its items in display order, the function keys
// that run the same items while the command popup is hidden, and when an item is enabled.
#include <string>
#include <vector>

namespace ms {

enum class EditCommand {
    Separator,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Delete,
    DeleteLine,
    SelectLine,
    OpenFile,
    InsertTag,
    LockLine,
    ReopenAsGbk,  // read the document's file again as GBK / as UTF-8
    ReopenAsUtf8,
};

struct ContextMenuItem {
    std::string text;  // UTF-8 caption
    EditCommand command = EditCommand::Separator;
    int functionKey = 0;          // 1..12 for F1..F12, 0 for none
    std::string tag;              // InsertTag only
    int caretOffset = 0;          // InsertTag only: caret position after the insertion point
    bool needsSelection = false;  // disabled while the selection is empty
};

const std::vector<ContextMenuItem>& contextMenuItems();

// The shortcut label shown beside an item ("F2"), empty for none.
std::string shortcutLabel(const ContextMenuItem& item);

bool isItemEnabled(const ContextMenuItem& item, long selectionStart, long selectionEnd);

// The item function key n (1..12) runs, or nullptr.
const ContextMenuItem* itemForFunctionKey(int n);

}  // namespace ms
