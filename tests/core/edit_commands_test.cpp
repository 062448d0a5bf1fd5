/*
 * Checks the editor's context-menu table and the edit commands it drives, running each one on a
 * MemoryTextBuffer. Function keys F1 to F6 map to InsertTag items, and each item's caretOffset
 * decides where the caret lands inside the inserted tag. The menu is also checked for its order,
 * its shortcut labels and which entries a selection enables. deleteCaretLine and selectCaretLine
 * are checked on both CRLF and LF text.
 */
#include <gtest/gtest.h>

#include "editing/context_menu_model.h"
#include "editing/edit_commands.h"
#include "editing/memory_text_buffer.h"

namespace ms {
namespace {

// One function key, the tag its menu item must carry, and the caret expected after inserting at
// 10. F2's "<$STR()>" gives 16: 10 plus the six bytes of "<$STR(", so the caret sits between the
// parentheses.
struct TagCase {
    int key;
    const char* tag;
    long caret;  // after inserting at 10
};

class FunctionKeyTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(FunctionKeyTags, InsertsAtCaretAndPlacesCaretInside) {
    const ContextMenuItem* item = itemForFunctionKey(GetParam().key);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->command, EditCommand::InsertTag);
    EXPECT_EQ(item->tag, GetParam().tag);
    MemoryTextBuffer buf("0123456789abc");
    buf.gotoPos(10);
    // The item's own caretOffset is passed, so the offset in the menu table, not a number in the
    // test, sets the caret.
    insertTag(buf, item->tag, item->caretOffset);
    EXPECT_EQ(buf.text(), std::string("0123456789") + GetParam().tag + "abc");
    EXPECT_EQ(buf.currentPos(), GetParam().caret);
}

INSTANTIATE_TEST_SUITE_P(Keys, FunctionKeyTags,
                         ::testing::Values(TagCase{1, "</@>", 11}, TagCase{2, "<$STR()>", 16},
                                           TagCase{3, "<$HUMAN()>", 18}, TagCase{4, "</AUTOCOLOR=>", 11},
                                           TagCase{5, "</SCOLOR=>", 11}, TagCase{6, "<COLOR=>", 17}));

// Selection 1..3 covers "bc". The tag goes in at the selection's end and replaces nothing, so the
// caret ends at 3 + 1 = 4, just after the tag's "<".
TEST(InsertTag, KeepsSelectedText) {
    MemoryTextBuffer buf("abcdef");
    buf.setSel(1, 3);
    insertTag(buf, "</@>", 1);
    EXPECT_EQ(buf.text(), "abc</@>def");
    EXPECT_EQ(buf.currentPos(), 4);
}

TEST(ContextMenuModel, ItemsInOrderWithShortcuts) {
    std::vector<std::string> shown;
    for (const ContextMenuItem& item : contextMenuItems()) {
        std::string label = shortcutLabel(item);
        // A separator row shows as dashes and has no shortcut, so only items that have a label get
        // a tab and the key name.
        shown.push_back(label.empty() ? item.text : item.text + "\t" + label);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"剪切",
                                               "复制",
                                               "粘帖",
                                               "全选",
                                               "------------",
                                               "删除",
                                               "删除一行",
                                               "选择一行",
                                               "打开文件",
                                               "------------",
                                               "插入</@>\tF1",
                                               "插入<$STR()>\tF2",
                                               "插入<$HUMAN()>\tF3",
                                               "插入</AUTOCOLOR=>\tF4",
                                               "插入</SCOLOR=>\tF5",
                                               "插入<COLOR=>\tF6",
                                               "锁定当前行\tF9",
                                               "------------",
                                               "以 GBK 编码重新读入",
                                               "以 UTF-8 编码重新读入"}));
    // F9 maps to the line lock, while F7 and the out-of-range 0 have no item and give null.
    EXPECT_EQ(itemForFunctionKey(9)->command, EditCommand::LockLine);
    EXPECT_EQ(itemForFunctionKey(7), nullptr);
    EXPECT_EQ(itemForFunctionKey(0), nullptr);
}

// An empty selection (4, 4) disables only cut, copy and delete. A two-character selection (4, 6)
// enables every item, separators included.
TEST(ContextMenuModel, EmptySelectionDisablesCutCopyDelete) {
    std::vector<std::string> disabled;
    for (const ContextMenuItem& item : contextMenuItems()) {
        if (!isItemEnabled(item, 4, 4)) disabled.push_back(item.text);
        EXPECT_TRUE(isItemEnabled(item, 4, 6)) << item.text;
    }
    EXPECT_EQ(disabled, (std::vector<std::string>{"剪切", "复制", "删除"}));
}

struct DeleteLineCase {
    const char* name;
    const char* text;
    long caret;
    const char* result;
};

class DeleteCaretLine : public ::testing::TestWithParam<DeleteLineCase> {};

// Caret 6 in "one\r\ntwo\r\nthree" is inside "two" (offsets 5 to 7), so that line and its CRLF go.
// On the last line, which has no end of its own, the CRLF before it stays.
TEST_P(DeleteCaretLine, RemovesLineAndItsEnd) {
    MemoryTextBuffer buf(GetParam().text);
    buf.gotoPos(GetParam().caret);
    deleteCaretLine(buf);
    EXPECT_EQ(buf.text(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DeleteCaretLine,
    ::testing::Values(DeleteLineCase{"middle_crlf", "one\r\ntwo\r\nthree", 6, "one\r\nthree"},
                      DeleteLineCase{"last_line", "one\r\ntwo", 6, "one\r\n"},
                      DeleteLineCase{"lf_only_keeps_next_line", "one\ntwo\nthree", 5, "one\nthree"},
                      DeleteLineCase{"first_line", "one\r\ntwo", 0, "two"}),
    [](const auto& info) { return std::string(info.param.name); });

// Caret 7 is inside "two", which spans 5 to 8. The selection stops before the CRLF at 8, and
// caretLine counts from zero, giving 1.
TEST(SelectCaretLine, SelectsWithoutLineEnd) {
    MemoryTextBuffer buf("one\r\ntwo\r\nthree");
    buf.gotoPos(7);
    selectCaretLine(buf);
    EXPECT_EQ(buf.selectionStart(), 5);
    EXPECT_EQ(buf.selectionEnd(), 8);
    EXPECT_EQ(caretLine(buf), 1);
}

}  // namespace
}  // namespace ms
