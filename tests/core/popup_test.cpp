/*
 * Exercises the command popup, from the line text before the caret to the item chosen. popupWord
 * takes the single word, InitialsMatcher tests it against each record's initials, and orderByUsage
 * ranks the matches by usage count. refreshPopup joins these into a PopupState and its first page
 * of digit-labelled items. Paging, choosePopupItem and classifyPopupKey then work on that same
 * state, so a refresh must come before paging, and choosing an item raises the count that the next
 * refresh ranks by. Most tests are tables of rows checked in a loop, with each failure tagged by
 * the row's name.
 */
#include <gtest/gtest.h>

#include <climits>

#include "commands/command_table.h"
#include "editing/popup_keys.h"
#include "editing/popup_matching.h"
#include "editing/popup_state.h"

namespace ms {
namespace {

// Records are numbered from 1 in list order. Record n gets keyword "CMDn", display name "Nn" and
// an empty fourth field, which is how the items and choices below are recognised.
CommandTable tableOf(const std::vector<std::pair<std::string, int32_t>>& initialsAndUsage) {
    CommandTable table;
    int n = 0;
    for (const auto& [initials, usage] : initialsAndUsage) {
        ++n;
        table.records().push_back({initials, "CMD" + std::to_string(n), "N" + std::to_string(n), "", usage});
    }
    return table;
}

// Only the first matchCount entries of state.matches are live and the vector may be longer, so the
// tests compare this slice rather than the whole vector.
std::vector<int> matchesOf(const PopupState& state) {
    return std::vector<int>(state.matches.begin(), state.matches.begin() + state.matchCount);
}

struct WordRow {
    const char* name;
    std::string prefix;
    bool hasWord;
    std::string word;
};

// Spaces and the two-byte blank before the word are skipped, an upper-case "H." in front is
// dropped, and a single trailing space is allowed. A second word, a tab, or no word at all gives
// no value.
TEST(PopupWord, TakesTheSingleWordOfTheLinePrefix) {
    const WordRow rows[] = {
        {"plain", "jc", true, "jc"},
        {"leading spaces", "  jc", true, "jc"},
        {"leading full-width blank", "\xa1\xa1jc", true, "jc"},
        {"H prefix dropped", "H.jc", true, "jc"},
        {"H prefix after blanks", "  H.jc", true, "jc"},
        {"H prefix alone is the empty word", "H.", true, ""},
        {"lower-case h is kept", "h.jc", true, "h.jc"},
        {"trailing space is one piece", "jc ", true, "jc"},
        {"two words", "jc x", false, ""},
        {"two spaces between words", "jc  x", false, ""},
        {"tab is not a blank", "\tx jc", false, ""},
        {"empty prefix", "", false, ""},
        {"blanks only", "   ", false, ""},
        {"GBK word", "\xb2\xe2\xca\xd4", true, "\xb2\xe2\xca\xd4"},
    };
    for (const WordRow& row : rows) {
        std::optional<GbkText> word = popupWord(row.prefix);
        EXPECT_EQ(word.has_value(), row.hasWord) << row.name;
        // The word is compared only when both the row and the result have one, so a row that
        // wrongly gets no value fails on has_value alone instead of dereferencing an empty
        // optional.
        if (word && row.hasWord) {
            EXPECT_EQ(*word, row.word) << row.name;
        }
    }
}

struct MatchRow {
    const char* name;
    std::string word;
    std::string initials;
    bool matches;
};

// The word must appear as a run of whole characters: a two-byte character is never split, a match
// cannot start on its second byte, and only ASCII letters fold case. An empty word matches any
// non-empty initials but not empty ones, which is what lets the bare "H." prefix list every record
// that has initials.
TEST(InitialsMatcher, FindsTheWordAnywhereIgnoringAsciiCase) {
    const MatchRow rows[] = {
        {"at the start", "jc", "JCXX", true},
        {"in the middle, other case", "JC", "aajcbb", true},
        {"at the end", "jc", "XXJC", true},
        {"letters not in a row", "jc", "JXC", false},
        {"word longer than initials", "jcx", "JC", false},
        {"empty word, non-empty initials", "", "A", true},
        {"empty word, empty initials", "", "", false},
        {"trail byte is not a letter", "a", "\xb0\x61", false},
        {"trail byte is not folded", "\xb0\x41", "\xb0\x61", false},
        {"two-byte character matches whole", "\xb0\x61", "x\xb0\x61", true},
        {"no match starting at a trail byte", "jc", "\xb0jc", false},
        {"match after a two-byte character", "jc", "\xb0\xa1jc", true},
        {"lone lead byte at the end", "x", "\xb0", false},
        {"digits and dots compare as they are", "h.", "H.", true},
    };
    for (const MatchRow& row : rows) {
        EXPECT_EQ(InitialsMatcher(row.word).matches(row.initials), row.matches) << row.name;
    }
}

struct OrderRow {
    const char* name;
    std::vector<int32_t> usage;
    std::vector<int> expected;  // record numbers 1..n in the order they must end up
};

// Counts are sorted high to low and equal counts keep their given order, e.g. counts {1, 3, 3, 5}
// give records 4, 2, 3, 1. The last row puts INT32_MIN beside INT32_MAX, so the comparison must
// hold over the whole int32 range.
TEST(OrderByUsage, HighestFirstAndFileOrderAmongEquals) {
    const OrderRow rows[] = {
        {"empty", {}, {}},
        {"all equal keep file order", {0, 0, 0}, {1, 2, 3}},
        {"already ordered", {5, 3, 1}, {1, 2, 3}},
        {"rising", {1, 3, 3, 5}, {4, 2, 3, 1}},
        {"ties keep order after a move", {2, 7, 2, 7, 2}, {2, 4, 1, 3, 5}},
        {"negative counts sink", {-1, 0, -5, 4}, {4, 2, 1, 3}},
        {"counts spanning the whole range", {INT32_MIN, INT32_MAX, 0, INT32_MAX, 70000}, {2, 4, 5, 3, 1}},
    };
    for (const OrderRow& row : rows) {
        std::vector<int> matches;
        // Matches are the record numbers 1..n, so each expected list reads directly as original
        // positions.
        for (size_t i = 0; i < row.usage.size(); ++i) matches.push_back(static_cast<int>(i + 1));
        std::vector<int32_t> usage = row.usage;
        // The usage vector is permuted together with matches; the loop after checks that usage[i]
        // still belongs to the record now at matches[i].
        orderByUsage(matches, usage, matches.size());
        EXPECT_EQ(matches, row.expected) << row.name;
        for (size_t i = 0; i < matches.size(); ++i)
            EXPECT_EQ(usage[i], row.usage[matches[i] - 1]) << row.name;
    }
}

TEST(RefreshPopup, ListsMatchesMostUsedFirstWithDigitLabels) {
    CommandTable table = tableOf({{"JCA", 1}, {"XX", 9}, {"AJC", 4}, {"jcb", 1}});
    PopupState state;
    // XX has the highest count but lacks "jc", so it is left out. Of the rest, record 3 (count 4)
    // comes first, and records 1 and 4 (both 1) keep file order. Labels count from 0 on each page,
    // and pages count from 1.
    RefreshResult result = refreshPopup(state, table, "  jc");
    ASSERT_EQ(result.outcome, RefreshOutcome::Show);
    EXPECT_EQ(matchesOf(state), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(result.items, (std::vector<PopupItem>{{"0:N3", 3}, {"1:N1", 1}, {"2:N4", 4}}));
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.pageCount, 1);
}

TEST(RefreshPopup, SectionPutsItsKindFirstAndTextKeepsThePopupShut) {
    // Usage order: 1 (action), 4 (no kind), 2 (condition), 3 (both).
    CommandTable table = tableOf({{"JC1", 9}, {"JC2", 7}, {"JC3", 5}, {"JC4", 8}});
    table.records()[0].kind = "action";
    table.records()[1].kind = "condition";
    table.records()[2].kind = "Both";
    struct Row {
        const char* name;
        PopupSection section;
        std::vector<int> order;
    };
    // Records outside the section's kind are moved after those of the kind, not dropped, and each
    // group stays in usage order. For Actions, records 1 (9) and 3 (5) come first, then 4 (8) and
    // 2 (7). Record 3's kind is written "Both" and still counts for both sections.
    const Row rows[] = {
        {"anywhere: usage alone", PopupSection::Any, {1, 4, 2, 3}},
        {"#IF: conditions and both first", PopupSection::Conditions, {2, 3, 1, 4}},
        {"#ACT: actions and both first", PopupSection::Actions, {1, 3, 4, 2}},
    };
    for (const Row& r : rows) {
        PopupState state;
        RefreshResult result = refreshPopup(state, table, "jc", r.section);
        ASSERT_EQ(result.outcome, RefreshOutcome::Show) << r.name;
        EXPECT_EQ(matchesOf(state), r.order) << r.name;
        EXPECT_EQ(result.items.front().value, r.order.front()) << r.name;
        // matchUsage must stay as long as matches, since the ranking permutes both together.
        EXPECT_EQ(state.matchUsage.size(), state.matches.size()) << r.name;
    }
    PopupState state;
    // In the Text section no popup is shown at all.
    EXPECT_EQ(refreshPopup(state, table, "jc", PopupSection::Text).outcome, RefreshOutcome::Hide);
}

TEST(RefreshPopup, HPrefixAloneListsEveryCommandWithInitials) {
    CommandTable table = tableOf({{"A", 0}, {"B", 2}});
    // The empty record has empty initials, which the empty word never matches. Only records 1 and
    // 2 are listed, with record 2 first by its count of 2.
    table.records().push_back({});  // a record left empty by a short data file
    PopupState state;
    EXPECT_EQ(refreshPopup(state, table, "H.").outcome, RefreshOutcome::Show);
    EXPECT_EQ(matchesOf(state), (std::vector<int>{2, 1}));
}

TEST(RefreshPopup, SpaceBeforeCaretChangesNothing) {
    CommandTable table = tableOf({{"JC", 0}});
    PopupState state;
    refreshPopup(state, table, "jc");
    // A prefix ending in a space leaves the state as the previous refresh made it, even though
    // "zz" would match nothing. Unchanged tells the caller to keep the popup as it is.
    RefreshResult result = refreshPopup(state, table, "zz ");
    EXPECT_EQ(result.outcome, RefreshOutcome::Unchanged);
    EXPECT_EQ(matchesOf(state), (std::vector<int>{1}));
}

// Hide (no single word) differs from Emptied (a word with no matches); only the latter result also
// clears matchCount and pageCount to 0.
TEST(RefreshPopup, SecondWordHidesAndNoMatchEmpties) {
    CommandTable table = tableOf({{"JC", 0}});
    PopupState state;
    EXPECT_EQ(refreshPopup(state, table, "jc x").outcome, RefreshOutcome::Hide);
    EXPECT_EQ(refreshPopup(state, table, "").outcome, RefreshOutcome::Hide);
    RefreshResult result = refreshPopup(state, table, "qq");
    EXPECT_EQ(result.outcome, RefreshOutcome::Emptied);
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(state.matchCount, 0);
    EXPECT_EQ(state.pageCount, 0);
}

// A valid word over a table with no records gives Emptied, not Hide.
TEST(RefreshPopup, EmptyTableNeverMatches) {
    CommandTable table;
    PopupState state;
    EXPECT_EQ(refreshPopup(state, table, "H.").outcome, RefreshOutcome::Emptied);
}

// Ten items fit on a page, so 25 matches make 3 pages of 10, 10 and 5. Labels restart at 0 on each
// page, while values keep the record numbers.
TEST(PopupPaging, TwentyFiveMatchesMakeThreePages) {
    std::vector<std::pair<std::string, int32_t>> rows(25, {"JC", 0});
    CommandTable table = tableOf(rows);
    PopupState state;
    RefreshResult result = refreshPopup(state, table, "jc");
    ASSERT_EQ(result.items.size(), 10u);
    EXPECT_EQ(state.pageCount, 3);
    EXPECT_EQ(result.items[9], (PopupItem{"9:N10", 10}));

    ASSERT_TRUE(nextPage(state));
    EXPECT_EQ(pageItems(state, table).front(), (PopupItem{"0:N11", 11}));
    ASSERT_TRUE(nextPage(state));
    std::vector<PopupItem> last = pageItems(state, table);
    ASSERT_EQ(last.size(), 5u);
    EXPECT_EQ(last.back(), (PopupItem{"4:N25", 25}));
    // nextPage returns false on the last page and leaves page at 3; previousPage likewise stops at
    // page 1.
    EXPECT_FALSE(nextPage(state));
    EXPECT_EQ(state.page, 3);

    ASSERT_TRUE(previousPage(state));
    std::vector<PopupItem> middle = pageItems(state, table);
    ASSERT_EQ(middle.size(), 10u);
    EXPECT_EQ(middle.front(), (PopupItem{"0:N11", 11}));
    EXPECT_EQ(middle.back(), (PopupItem{"9:N20", 20}));
    ASSERT_TRUE(previousPage(state));
    EXPECT_FALSE(previousPage(state));
}

TEST(PopupPaging, MatchesOfAnotherTableListNothing) {
    CommandTable table = tableOf({{"JC", 0}, {"JC", 0}});
    PopupState state;
    refreshPopup(state, table, "jc");
    // Matches name records by number, so after record 2 is removed pageItems lists only the one
    // that still exists. After reset it lists nothing.
    table.records().pop_back();
    EXPECT_EQ(pageItems(state, table), (std::vector<PopupItem>{{"0:N1", 1}}));
    state.reset();
    EXPECT_TRUE(pageItems(state, table).empty());
}

TEST(PopupChoose, SectionHeaderDropsItsLabel) {
    CommandTable table = tableOf({{"JC", 0}});
    PopupState state;
    state.sectionMode = true;
    std::vector<PopupItem> sections = sectionItems();
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[3].text, "3:#ELSESAY");
    // In section mode the item's "3:" label is cut off and the rest becomes the replacement; no
    // command's usage count changes.
    PopupChoice choice = choosePopupItem(state, table, sections[3]);
    EXPECT_EQ(choice.kind, PopupChoice::Kind::Section);
    EXPECT_EQ(choice.replacement, "#ELSESAY");
    EXPECT_EQ(table.record(1).usageCount, 0);
}

TEST(PopupChoose, CommandGivesItsKeywordAndCountsOnce) {
    CommandTable table = tableOf({{"JC", 0}, {"XX", 0}});
    PopupState state;
    // Only the chosen record's count goes up, by exactly one.
    PopupChoice choice = choosePopupItem(state, table, {"0:N2", 2});
    EXPECT_EQ(choice.kind, PopupChoice::Kind::Command);
    EXPECT_EQ(choice.replacement, "CMD2");
    EXPECT_EQ(choice.record, 2);
    EXPECT_EQ(table.record(2).usageCount, 1);
    EXPECT_EQ(table.record(1).usageCount, 0);
}

TEST(PopupChoose, ValueOutsideTheTableChoosesNothing) {
    CommandTable table = tableOf({{"JC", 0}});
    PopupState state;
    // With one record, 0, -1 and 2 all fall outside the 1-based numbers, so nothing is chosen and
    // no count changes.
    for (int value : {0, -1, 2}) {
        EXPECT_EQ(choosePopupItem(state, table, {"0:x", value}).kind, PopupChoice::Kind::None) << value;
    }
    EXPECT_EQ(table.record(1).usageCount, 0);
}

TEST(PopupChoose, CountStopsAtTheLargestValue) {
    CommandTable table = tableOf({{"JC", INT32_MAX}});
    PopupState state;
    // A count already at INT32_MAX stays there instead of wrapping.
    choosePopupItem(state, table, {"0:N1", 1});
    EXPECT_EQ(table.record(1).usageCount, INT32_MAX);
}

TEST(UsageRanking, ThreeChoicesRiseAboveTwo) {
    CommandTable table = tableOf({{"JCA", 0}, {"JCB", 0}, {"JCC", 0}});
    PopupState state;
    // Items with empty text are enough, since choosing goes by the value alone. Record 3, chosen
    // three times, outranks record 2, chosen twice, and record 1 stays last.
    for (int i = 0; i < 2; ++i) choosePopupItem(state, table, {"", 2});
    for (int i = 0; i < 3; ++i) choosePopupItem(state, table, {"", 3});
    refreshPopup(state, table, "jc");
    EXPECT_EQ(matchesOf(state), (std::vector<int>{3, 2, 1}));
}

struct KeyRow {
    const char* name;
    int vk;
    PopupKeyAction action;
    int digit;
};

TEST(PopupKeys, VirtualKeysMapToTheirActions) {
    // The codes are Windows virtual keys. A digit is reported only for the two digit actions: the
    // code minus 96 on the keypad (105 gives 9) or minus 48 on the main row (55 gives 7), and -1
    // otherwise. Keypad multiply, 106, lies just past keypad 9 and is passed on.
    const KeyRow rows[] = {
        {"up", 38, PopupKeyAction::Up, -1},
        {"down", 40, PopupKeyAction::Down, -1},
        {"right", 39, PopupKeyAction::NextPage, -1},
        {"equals", 187, PopupKeyAction::NextPage, -1},
        {"left", 37, PopupKeyAction::PreviousPage, -1},
        {"minus", 189, PopupKeyAction::PreviousPage, -1},
        {"space", 32, PopupKeyAction::ChooseOrHide, -1},
        {"enter", 13, PopupKeyAction::ChooseOrHide, -1},
        {"keypad 0", 96, PopupKeyAction::KeypadDigit, 0},
        {"keypad 9", 105, PopupKeyAction::KeypadDigit, 9},
        {"digit 0", 48, PopupKeyAction::MainDigit, 0},
        {"digit 7", 55, PopupKeyAction::MainDigit, 7},
        {"escape", 27, PopupKeyAction::Close, -1},
        {"letter A", 65, PopupKeyAction::PassOn, -1},
        {"keypad multiply", 106, PopupKeyAction::PassOn, -1},
    };
    for (const KeyRow& row : rows) {
        PopupKey key = classifyPopupKey(row.vk);
        EXPECT_EQ(key.action, row.action) << row.name;
        EXPECT_EQ(key.digit, row.digit) << row.name;
    }
}

}  // namespace
}  // namespace ms
