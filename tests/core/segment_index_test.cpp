/*
 * Tests SegmentIndex, an ordered list of label texts, each with the editor line it stands on.
 * recordLabel merges one sighting into the list and returns a LabelUpdate naming the entry whose
 * text or line it changed, or −1, and whether it appended. findLabel and findContaining search the
 * list, and replaceAll swaps the whole list. indexOf builds the starting list through replaceAll,
 * so each case begins from known entries.
 */
#include <gtest/gtest.h>

#include "script/segment_index.h"

namespace ms {
namespace {

SegmentIndex indexOf(std::vector<SegmentEntry> entries) {
    SegmentIndex index;
    index.replaceAll(std::move(entries));
    return index;
}

struct RecordCase {
    const char* name;
    std::vector<SegmentEntry> before;
    SegmentEntry seen;
    std::vector<SegmentEntry> after;
    // The update lists textChanged, lineChanged and appended in that order; the first two hold an
    // entry index or −1, and the test compares them field by field.
    LabelUpdate update;
};

class RecordLabel : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordLabel, FollowsLineAndTextRules) {
    const RecordCase& c = GetParam();
    SegmentIndex index = indexOf(c.before);
    LabelUpdate u = index.recordLabel(c.seen.label, c.seen.line);
    EXPECT_EQ(index.entries(), c.after);
    EXPECT_EQ(u.textChanged, c.update.textChanged);
    EXPECT_EQ(u.lineChanged, c.update.lineChanged);
    EXPECT_EQ(u.appended, c.update.appended);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RecordLabel,
    ::testing::Values(
        RecordCase{"NewLabelAppended",
                   {{"[@main]", 0}},
                   {"[@buy]", 7},
                   {{"[@main]", 0}, {"[@buy]", 7}},
                   {-1, -1, true}},
        RecordCase{
            "SeenAgainChangesNothing", {{"[@main]", 0}}, {"[@main]", 0}, {{"[@main]", 0}}, {-1, -1, false}},
        RecordCase{"EditedInPlaceTakesEntryText",
                   {{"[@main]", 3}, {"[@buy]", 9}},
                   {"[@\xb2\xe2\xca\xd4]", 3},
                   {{"[@\xb2\xe2\xca\xd4]", 3}, {"[@buy]", 9}},
                   {0, -1, false}},
        RecordCase{"CaseChangeIsAnEdit", {{"[@main]", 3}}, {"[@MAIN]", 3}, {{"[@MAIN]", 3}}, {0, -1, false}},
        RecordCase{"MovedLabelTakesNewLine",
                   {{"[@main]", 3}, {"[@buy]", 9}},
                   {"[@buy]", 12},
                   {{"[@main]", 3}, {"[@buy]", 12}},
                   {-1, 1, false}},
        // The renamed entry and the entry that already had the text both end up on line 3.
        RecordCase{"RenameOntoExistingTextMovesItToo",
                   {{"[@a]", 3}, {"[@b]", 7}},
                   {"[@b]", 3},
                   {{"[@b]", 3}, {"[@b]", 3}},
                   {0, 1, false}},
        RecordCase{"OnlyFirstEntryOnLineIsRenamed",
                   {{"[@a]", 3}, {"[@c]", 3}},
                   {"[@b]", 3},
                   {{"[@b]", 3}, {"[@c]", 3}},
                   {0, -1, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Seeing the same text on a second line moves the existing entry instead of adding another, so
// only the later line, 40, is kept.
TEST(SegmentIndex, TwoLabelsWithOneTextShareAnEntryHoldingTheLaterLine) {
    SegmentIndex index;
    index.recordLabel("[@close]", 5);
    index.recordLabel("[@close]", 40);
    ASSERT_EQ(index.size(), 1);
    EXPECT_EQ(index.entry(0).line, 40);
}

TEST(SegmentIndex, FindLabelIsExactAndFirstInOrder) {
    SegmentIndex index = indexOf({{"[@main]", 2}, {"[@buy]", 8}, {"[@buy]", 30}});
    EXPECT_EQ(index.findLabel("[@buy]"), 8);
    EXPECT_EQ(index.findLabel("[@BUY]"), std::nullopt);
    EXPECT_EQ(index.findLabel("[@bu"), std::nullopt);
    EXPECT_EQ(index.findLabel(""), std::nullopt);
}

// Returns the index of the first entry containing the text, or −1. BUY meets Buy because ASCII
// letters are folded, the GBK bytes match as they stand, and @ is in every label, so index 0 wins.
TEST(SegmentIndex, FindContainingIgnoresAsciiCaseOnly) {
    SegmentIndex index = indexOf({{"[@main]", 2},
                                  {"[@\xb2\xe2\xca\xd4"
                                   "Buy]",
                                   8}});
    EXPECT_EQ(index.findContaining("BUY"), 1);
    EXPECT_EQ(index.findContaining("\xca\xd4"), 1);
    EXPECT_EQ(index.findContaining("@"), 0);
    EXPECT_EQ(index.findContaining("sell"), -1);
    EXPECT_EQ(index.findContaining(""), -1);
}

TEST(SegmentIndex, ReplaceAllDropsOldEntriesAndKeepsOrder) {
    SegmentIndex index = indexOf({{"[@old]", 1}});
    index.replaceAll({{"[@b]", 4}, {"[@a]", 9}});
    EXPECT_EQ(index.entries(), (std::vector<SegmentEntry>{{"[@b]", 4}, {"[@a]", 9}}));
    EXPECT_EQ(index.entry(5).label, "");
    EXPECT_EQ(index.entry(-1).line, 0);
}

}  // namespace
}  // namespace ms
