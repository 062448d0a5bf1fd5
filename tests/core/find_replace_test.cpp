/*
 * Tests the find box, the replace commands and the report text against a MemoryTextBuffer.
 * requestedLine reads a leading line number from the box. findOrGoToLine either scrolls to that
 * line or searches forward from the caret and selects the match. replaceAllFromCaret and
 * replaceOnceFromCaret change only text at or after the caret. Each test builds its own buffer,
 * places the caret with gotoPos, then checks the text, caret, selection and first visible line.
 */
#include <gtest/gtest.h>

#include "editing/memory_text_buffer.h"
#include "script/find_replace.h"

namespace ms {
namespace {

// Builds n CRLF-terminated lines numbered from 1, giving enough lines for the scroll check.
std::string lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

struct LineCase {
    const char* name;
    const char* box;
    int line;
};

class RequestedLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RequestedLine, ReadsLeadingNumber) { EXPECT_EQ(requestedLine(GetParam().box), GetParam().line); }

// Full-width digits and a leading full-width space read like ASCII ones, and trailing letters are
// ignored. A box with no leading digits gives 0, the same as a literal zero.
INSTANTIATE_TEST_SUITE_P(Boxes, RequestedLine,
                         ::testing::Values(LineCase{"plain", "25", 25}, LineCase{"full_width", "２５", 25},
                                           LineCase{"full_width_space_first", "　７", 7},
                                           LineCase{"digits_then_letters", "12abc", 12},
                                           LineCase{"zero", "0", 0}, LineCase{"negative", "-3", 0 - 3},
                                           LineCase{"word", "abc", 0}, LineCase{"chinese", "测试", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindOrGoToLine, NumberScrollsLineToTopAndKeepsCaret) {
    MemoryTextBuffer buf(lines(60));
    buf.gotoPos(30);
    buf.lineScroll(0, 40);
    EXPECT_EQ(findOrGoToLine(buf, "25"), FindOutcome::WentToLine);
    EXPECT_EQ(buf.firstVisibleLine(), 24);
    EXPECT_EQ(buf.currentPos(), 30);
}

TEST(FindOrGoToLine, ZeroIsSearchedAsText) {
    MemoryTextBuffer buf("a\r\nb 0 c\r\n");
    EXPECT_EQ(findOrGoToLine(buf, "0"), FindOutcome::Found);
    EXPECT_EQ(buf.selectionStart(), 5);
    EXPECT_EQ(buf.selectionEnd(), 6);
    EXPECT_EQ(buf.firstVisibleLine(), 1);
}

// The second search starts from the caret left at the end of the first match (offset 3). It
// selects the match at 5 and leaves the caret at its end, 8.
TEST(FindOrGoToLine, RepeatedSearchFindsNextOccurrence) {
    MemoryTextBuffer buf("foo\r\nfoo\r\nfoo");
    ASSERT_EQ(findOrGoToLine(buf, "foo"), FindOutcome::Found);
    ASSERT_EQ(findOrGoToLine(buf, "foo"), FindOutcome::Found);
    EXPECT_EQ(buf.selectionStart(), 5);
    EXPECT_EQ(buf.currentPos(), 8);
}

// The search does not wrap: with the caret at 14, past the only SENDMSG, nothing is found and the
// caret stays.
TEST(FindOrGoToLine, TextOnlyBeforeCaretIsNotFound) {
    MemoryTextBuffer buf("SENDMSG here\r\nother\r\n");
    buf.gotoPos(14);
    EXPECT_EQ(findOrGoToLine(buf, "SENDMSG"), FindOutcome::NotFound);
    EXPECT_EQ(buf.currentPos(), 14);
}

// gotoPos(0) is needed because the successful search left the caret after GIVE. Passing false as
// the third argument turns off case matching.
TEST(FindOrGoToLine, CaseIsTakenIntoAccount) {
    MemoryTextBuffer buf("GIVE 1\r\n");
    EXPECT_EQ(findOrGoToLine(buf, "give"), FindOutcome::NotFound);
    EXPECT_EQ(findOrGoToLine(buf, "GIVE"), FindOutcome::Found);
    buf.gotoPos(0);
    EXPECT_EQ(findOrGoToLine(buf, "give", false), FindOutcome::Found);
}

TEST(FindOrGoToLine, EmptyBoxDoesNothing) {
    MemoryTextBuffer buf("abc");
    EXPECT_EQ(findOrGoToLine(buf, ""), FindOutcome::Nothing);
}

struct ReplaceAllCase {
    const char* name;
    const char* text;
    long caret;
    const char* find;
    const char* with;
    const char* result;
    int count;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceAllCase> {};

// The returned count must equal the number of replacements, and the whole text is compared, so
// text before the caret must be untouched.
TEST_P(ReplaceAll, ReplacesFromCaretWithoutLooping) {
    const ReplaceAllCase& c = GetParam();
    MemoryTextBuffer buf(c.text);
    buf.gotoPos(c.caret);
    EXPECT_EQ(replaceAllFromCaret(buf, c.find, c.with), c.count);
    EXPECT_EQ(buf.text(), c.result);
}

// Each replacement is skipped over before searching again, so a replacement containing the search
// text is not replaced again. Overlaps are taken left to right, so aaa with aa gives ba once. An
// empty search string, or a caret at the end, replaces nothing and returns 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReplaceAll,
    ::testing::Values(ReplaceAllCase{"doubling", "a a a", 0, "a", "aa", "aa aa aa", 3},
                      ReplaceAllCase{"longer_reaches_end", "xyxy", 0, "y", "yyyy", "xyyyyxyyyy", 2},
                      ReplaceAllCase{"before_caret_untouched", "ab ab ab", 3, "ab", "c", "ab c c", 2},
                      ReplaceAllCase{"delete", "a-b-c", 0, "-", "", "abc", 2},
                      ReplaceAllCase{"nothing", "abc", 0, "z", "y", "abc", 0},
                      ReplaceAllCase{"overlapping_matches_taken_left_to_right", "aaa", 0, "aa", "b", "ba", 1},
                      ReplaceAllCase{"caret_at_end", "abab", 4, "ab", "x", "abab", 0},
                      ReplaceAllCase{"case_kept", "Ab ab", 0, "ab", "X", "Ab X", 1},
                      ReplaceAllCase{"chinese", "\xe6\xb5\x8b\xe8\xaf\x95 \xe6\xb5\x8b", 0, "\xe6\xb5\x8b",
                                     "T", "T\xe8\xaf\x95 T", 2},
                      ReplaceAllCase{"empty_find", "abc", 0, "", "x", "abc", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With the caret at 1, inside the first ab, the next match starts at 3. After the replacement the
// caret sits at 4, just past the inserted X.
TEST(ReplaceOnce, ReplacesFirstOccurrenceAfterCaret) {
    MemoryTextBuffer buf("ab ab ab");
    buf.gotoPos(1);
    EXPECT_TRUE(replaceOnceFromCaret(buf, "ab", "X"));
    EXPECT_EQ(buf.text(), "ab X ab");
    EXPECT_EQ(buf.currentPos(), 4);
}

TEST(ReplaceOnce, NothingAfterCaretChangesNothing) {
    MemoryTextBuffer buf("ab cd");
    buf.gotoPos(2);
    EXPECT_FALSE(replaceOnceFromCaret(buf, "ab", "X"));
    EXPECT_EQ(buf.text(), "ab cd");
}

// The count is written in decimal at the end of the second CRLF-separated line of the report.
TEST(ReplaceAllReport, GivesCount) { EXPECT_EQ(replaceAllReport(3), "替换完华!\r\n总共替换3次"); }

}  // namespace
}  // namespace ms
