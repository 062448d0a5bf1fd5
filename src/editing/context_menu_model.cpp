/*
 * Builds the editor's context menu once as a fixed list and answers questions about it: the
 * caption, command and optional function key of each item, the "F<n>" label shown beside it,
 * whether it is enabled for a given selection, and which item a function key runs. The list lives
 * in a function-local static, so the pointers and references handed out stay valid for the rest of
 * the program.
 */
#include "editing/context_menu_model.h"

namespace ms {

namespace {

// Makes an item with no function key, tag or caret offset; only Cut, Copy and Delete pass
// needsSelection.
ContextMenuItem plain(const char* text, EditCommand command, bool needsSelection = false) {
    ContextMenuItem item;
    item.text = text;
    item.command = command;
    item.needsSelection = needsSelection;
    return item;
}

// Makes an InsertTag item whose caption is the tag after "插入". caretOffset counts from the start
// of the inserted tag: for "<$STR()>" with 6 the caret lands between "(" and ")", and for
// "<COLOR=>" with 7 it lands just before ">".
ContextMenuItem tag(const char* tagText, int caretOffset, int functionKey) {
    ContextMenuItem item;
    item.text = std::string("插入") + tagText;
    item.command = EditCommand::InsertTag;
    item.functionKey = functionKey;
    item.tag = tagText;
    item.caretOffset = caretOffset;
    return item;
}

}  // namespace

const std::vector<ContextMenuItem>& contextMenuItems() {
    // The lambda runs once, on the first call, and its result is kept for every later call.
    static const std::vector<ContextMenuItem> items = [] {
        std::vector<ContextMenuItem> v{
            plain("剪切", EditCommand::Cut, true),
            plain("复制", EditCommand::Copy, true),
            plain("粘帖", EditCommand::Paste),
            plain("全选", EditCommand::SelectAll),
            plain("------------", EditCommand::Separator),
            plain("删除", EditCommand::Delete, true),
            plain("删除一行", EditCommand::DeleteLine),
            plain("选择一行", EditCommand::SelectLine),
            plain("打开文件", EditCommand::OpenFile),
            plain("------------", EditCommand::Separator),
            tag("</@>", 1, 1),
            tag("<$STR()>", 6, 2),
            tag("<$HUMAN()>", 8, 3),
            tag("</AUTOCOLOR=>", 1, 4),
            tag("</SCOLOR=>", 1, 5),
            tag("<COLOR=>", 7, 6),
        };
        // Built apart from the list because plain() takes no function key. Function keys used are
        // 1 to 6 and 9, so F7, F8 and F10 to F12 run nothing.
        ContextMenuItem lock = plain("锁定当前行", EditCommand::LockLine);
        lock.functionKey = 9;
        v.push_back(lock);
        v.push_back(plain("------------", EditCommand::Separator));
        v.push_back(plain("以 GBK 编码重新读入", EditCommand::ReopenAsGbk));
        v.push_back(plain("以 UTF-8 编码重新读入", EditCommand::ReopenAsUtf8));
        return v;
    }();
    return items;
}

std::string shortcutLabel(const ContextMenuItem& item) {
    // For example, 9 gives "F9", and 0 gives an empty label.
    return item.functionKey > 0 ? "F" + std::to_string(item.functionKey) : std::string();
}

bool isItemEnabled(const ContextMenuItem& item, long selectionStart, long selectionEnd) {
    // The order of the two ends does not matter; only whether they are equal does.
    return !item.needsSelection || selectionStart != selectionEnd;
}

const ContextMenuItem* itemForFunctionKey(int n) {
    // Without this check, 0 would return the first item that has no key.
    if (n <= 0) return nullptr;
    for (const ContextMenuItem& item : contextMenuItems())
        if (item.functionKey == n) return &item;
    return nullptr;
}

}  // namespace ms
