/*
 * Tests the file browser's pieces: the compact time text, listing a folder's .txt files with sizes
 * and times, the stable descending sort, display names for GBK file names, case-insensitive name
 * search and the quick-folder paths. The folder tests work on a copied server tree from TempTree
 * and skip when that fixture is absent. The sort and search tests build small in-memory listings
 * with entry(), so every tie and start index can be traced by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "browser/file_listing.h"
#include "browser/name_search.h"
#include "browser/quick_folders.h"
#include "browser/time_text.h"
#include "browser_temp_tree.h"

namespace ms {
namespace {

using browser_test::localSeconds;
using browser_test::setModified;
using browser_test::TempTree;

std::vector<std::string> names(const Listing& l) {
    std::vector<std::string> out;
    for (const auto& e : l) out.push_back(e.name);
    return out;
}

// Sorting first makes the comparison independent of the order in which the folder is enumerated.
std::vector<std::string> sortedNames(Listing l) {
    auto n = names(l);
    std::sort(n.begin(), n.end());
    return n;
}

struct TimeRow {
    const char* name;
    CivilTime time;
    const char* text;
};

class TimeTextTest : public ::testing::TestWithParam<TimeRow> {};

// Trailing zero fields are dropped: seconds 0 gives "9:5", minutes and seconds 0 give "9:", and an
// hour of 0 as well leaves just "2023-5-7-". A non-zero later field keeps the zeros before it, as
// in "0:0:30".
TEST_P(TimeTextTest, DropsTrailingZeroFields) { EXPECT_EQ(timeText(GetParam().time), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Rows, TimeTextTest,
    ::testing::Values(TimeRow{"AllFields", {2023, 5, 7, 9, 5, 3}, "2023-5-7-9:5:3"},
                      TimeRow{"NoSeconds", {2023, 5, 7, 9, 5, 0}, "2023-5-7-9:5"},
                      TimeRow{"HourOnly", {2023, 5, 7, 9, 0, 0}, "2023-5-7-9:"},
                      TimeRow{"Midnight", {2023, 5, 7, 0, 0, 0}, "2023-5-7-"},
                      TimeRow{"SecondsAfterMidnight", {2023, 5, 7, 0, 0, 30}, "2023-5-7-0:0:30"},
                      TimeRow{"MinuteAfterMidnight", {2023, 12, 31, 0, 1, 0}, "2023-12-31-0:1"},
                      TimeRow{"LastSecondOfYear", {2023, 12, 31, 23, 59, 59}, "2023-12-31-23:59:59"}),
    [](const auto& info) { return std::string(info.param.name); });

// localSeconds builds the moment in local time and timeText reads it back in local time, so the
// text does not depend on the machine's time zone.
TEST(TimeText, ConvertsSecondsInLocalTime) {
    EXPECT_EQ(timeText(localSeconds(2023, 5, 7, 9, 5, 3)), "2023-5-7-9:5:3");
    EXPECT_EQ(timeText(localSeconds(2024, 2, 29, 0, 0, 0)), "2024-2-29-");
}

// The real Market_Def folder of one server: three scripts and two sub-folders with scripts.
TEST(ListFolder, ListsOnlyTxtFilesOfTheFolderWithSizesAndTimes) {
    TempTree tree("MirServerNew");
    SKIP_WITHOUT_FIXTURE(tree);
    const std::string folder = tree.path("Mir200/Envir/Market_Def");
    // An upper-case .TXT is listed, but the .md file is not. A folder named like a script is not
    // listed either, and neither is the file inside it, since only the folder's own files count.
    tree.write("Mir200/Envir/Market_Def/NOTES.TXT", "upper-case extension");
    tree.write("Mir200/Envir/Market_Def/readme.md", "not a script");
    tree.write("Mir200/Envir/Market_Def/folder.txt/inner.txt", "a folder named like a script");
    setModified(tree.path("Mir200/Envir/Market_Def/QFunction-0.txt"), localSeconds(2023, 5, 7, 9, 5, 3));
    // Two seconds of slack before the check, unused on Windows where the creation checks are
    // skipped.
    [[maybe_unused]] const int64_t before = std::time(nullptr) - 2;

    Listing l = listFolder(folder);

    // Plain byte order puts the UTF-8 Chinese names after the ASCII ones.
    EXPECT_EQ(sortedNames(l), (std::vector<std::string>{"NOTES.TXT", "QFunction-0.txt", "会员老头-3.txt",
                                                        "兽人古墓_商店-DM001.txt"}));
    auto q = std::find_if(l.begin(), l.end(), [](const FileEntry& e) { return e.name == "QFunction-0.txt"; });
    ASSERT_NE(q, l.end());
    EXPECT_EQ(q->size, 12727);
    EXPECT_EQ(timeText(q->modified), "2023-5-7-9:5:3");
#ifndef _WIN32  // wine, which runs the Windows tests, reports the last write time as creation time
    // Copied moments ago: a birth time or a status change time, either way recent.
    EXPECT_GE(q->created, before);
    EXPECT_LE(q->created, std::time(nullptr) + 2);
#endif
}

TEST(ListFolder, SeparatorsAndLetterCaseDoNotMatter) {
    TempTree tree("MirServerNew");
    SKIP_WITHOUT_FIXTURE(tree);
    const auto expected = sortedNames(listFolder(tree.path("Mir200/Envir/Market_Def")));
    ASSERT_EQ(expected.size(), 3u);
    // Backslashes, a trailing separator and the wrong letter case all reach the same folder.
    EXPECT_EQ(sortedNames(listFolder(tree.root() + "\\Mir200\\Envir\\Market_Def\\")), expected);
    EXPECT_EQ(sortedNames(listFolder(tree.root() + "/mir200/ENVIR/market_def")), expected);
}

TEST(ListFolder, MissingOrEmptyFolderGivesEmptyListing) {
    TempTree tree("MirServerNew");
    SKIP_WITHOUT_FIXTURE(tree);
    EXPECT_TRUE(listFolder(tree.path("Mir200/Envir/NoSuchFolder")).empty());
    EXPECT_TRUE(listFolder(tree.path("Mir200")).empty());  // holds only a sub-folder
}

TEST(ListFolder, CreationTimeSourceIsReported) {
    // Linux ext4, xfs, btrfs and tmpfs record birth times; the answer must at least be stable.
    TempTree tree("MirServerNew");
    SKIP_WITHOUT_FIXTURE(tree);
    // A trailing separator must not change the answer.
    EXPECT_EQ(folderRecordsBirthTime(tree.root()), folderRecordsBirthTime(tree.root() + "/"));
}

// Field order is name, created, modified, size.
FileEntry entry(const char* name, int64_t created, int64_t modified, int64_t size) {
    return FileEntry{name, created, modified, size};
}

struct SortRow {
    const char* name;
    std::vector<int> modes;  // applied in order to the same listing
    std::vector<std::string> expected;
};

class SortListingTest : public ::testing::TestWithParam<SortRow> {};

TEST_P(SortListingTest, DescendingAndStable) {
    // Enumeration order a..f. created: ties b=c=d; modified: ties a=e; sizes beyond 32 bits.
    Listing l = {entry("a", 100, 50, 7), entry("b", 300, 10, 5'000'000'000),
                 entry("c", 300, 90, 7), entry("d", 300, 20, 3'000'000'000),
                 entry("e", 200, 50, 7), entry("f", 50, 70, 0)};
    // Later modes sort the output of earlier ones, so ties keep the order the previous sort left.
    for (int m : GetParam().modes) sortListing(l, m);
    EXPECT_EQ(names(l), GetParam().expected);
}

// Created (1): b, c, d tie at 300 and stay in that order, then e 200, a 100, f 50. Modified (2): c
// 90, f 70, a and e at 50, d 20, b 10. Size (3): b, d, then a, c, e tied at 7, then f. Size after
// modified puts the tied 7s in modified order c, a, e. Modes 0, 4 and -1 leave the listing as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Rows, SortListingTest,
    ::testing::Values(
        SortRow{"CreatedTiesKeepEnumerationOrder", {1}, {"b", "c", "d", "e", "a", "f"}},
        SortRow{"ModifiedNewestFirst", {2}, {"c", "f", "a", "e", "d", "b"}},
        SortRow{"SizeAbove32Bits", {3}, {"b", "d", "a", "c", "e", "f"}},
        SortRow{"SizeAfterModifiedKeepsModifiedOrderForTies", {2, 3}, {"b", "d", "c", "a", "e", "f"}},
        SortRow{"CreatedAfterSizeKeepsSizeOrderForTies", {3, 1}, {"b", "d", "c", "e", "a", "f"}},
        SortRow{"OtherModeKeepsOrder", {0, 4, -1}, {"a", "b", "c", "d", "e", "f"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SortListing, LargeListingMatchesInsertionSortOrder) {
    // Many ties across 2,000 entries: the result must equal neighbour-exchange insertion sort.
    Listing l;
    for (int i = 0; i < 2000; ++i)
        l.push_back(entry(std::to_string(i).c_str(), (i * 7919) % 13, (i * 104729) % 5, (i * 31) % 17));
    // l is sorted again for each mode, so expected copies l's current state before the reference
    // sort.
    for (int mode : {1, 2, 3}) {
        Listing expected = l;
        auto key = [mode](const FileEntry& e) {
            return mode == 1 ? e.created : mode == 2 ? e.modified : e.size;
        };
        // Swapping only on strictly smaller keys means equal keys never pass each other, which
        // defines the stable descending order sortListing must match.
        for (size_t i = 1; i < expected.size(); ++i)
            for (size_t j = i; j > 0 && key(expected[j - 1]) < key(expected[j]); --j)
                std::swap(expected[j - 1], expected[j]);
        sortListing(l, mode);
        EXPECT_EQ(names(l), names(expected)) << "mode " << mode;
    }
}

TEST(DisplayName, GbkNamesShowAsText) {
    // GBK bytes are shown as UTF-8 text, and a name already in UTF-8 passes through unchanged.
    EXPECT_EQ(displayName("\xb2\xe2\xca\xd4.txt"), "测试.txt");
    EXPECT_EQ(displayName("测试.txt"), "测试.txt");
}

struct SearchRow {
    const char* name;
    const char* needle;
    int start;
    int expected;
};

class NameSearchTest : public ::testing::TestWithParam<SearchRow> {};

TEST_P(NameSearchTest, FindsFromStartWithoutWrapping) {
    Listing l = {entry("QFunction-0.txt", 0, 0, 0), entry("传送员npc.txt", 0, 0, 0),
                 entry("\xb2\xe2\xca\xd4NPC.txt", 0, 0, 0), entry("会员老头-3.txt", 0, 0, 0),
                 entry("Npc配置.txt", 0, 0, 0)};
    // Returns the first index at or after start whose display name contains the needle, ignoring
    // ASCII case, or -1. "npc" from 3 finds 4 ("Npc配置"). The GBK-named file is matched through its
    // display name. "qfunction" from 1 does not wrap back to 0. An empty needle and a start past
    // the five entries both give -1.
    EXPECT_EQ(findNameFrom(l, GetParam().needle, GetParam().start), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, NameSearchTest,
                         ::testing::Values(SearchRow{"LowerFindsAfterChinese", "npc", 0, 1},
                                           SearchRow{"UpperFindsLower", "NPC", 0, 1},
                                           SearchRow{"GbkNamedFileFound", "测试n", 0, 2},
                                           SearchRow{"FromMiddle", "npc", 3, 4},
                                           SearchRow{"ChineseNeedle", "老头", 0, 3},
                                           SearchRow{"NoWrapPastLastMatch", "qfunction", 1, -1},
                                           SearchRow{"EmptyNeedle", "", 0, -1},
                                           SearchRow{"StartPastEnd", "npc", 9, -1},
                                           SearchRow{"NotFound", "xyz", 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NameSearch, FindNextStartsAfterSelectionAndStopsAtEnd) {
    Listing l = {entry("a-npc.txt", 0, 0, 0), entry("b.txt", 0, 0, 0), entry("c-NPC.txt", 0, 0, 0)};
    // Search begins one past the selection: -1 (nothing selected) starts at 0. From 0 it skips b
    // and finds 2, and from 2 it runs off the end.
    EXPECT_EQ(findNextName(l, "npc", -1), 0);
    EXPECT_EQ(findNextName(l, "npc", 0), 2);
    EXPECT_EQ(findNextName(l, "npc", 2), -1);
}

TEST(QuickFolders, MixedCaseTreeResolves) {
    TempTree tree("MirServer");
    SKIP_WITHOUT_FIXTURE(tree);
    // The tree on disk has "Envir"; the button writes "envir" and a root typed Windows-style.
    EXPECT_EQ(quickFolderPath(tree.root(), QuickFolder::Envir), tree.path("Mir200/Envir") + "/");
    EXPECT_EQ(quickFolderPath(tree.root() + "\\", QuickFolder::QuestDiary),
              tree.path("Mir200/Envir/QuestDiary") + "/");
    EXPECT_EQ(quickFolderSubPath(QuickFolder::Envir), "\\Mir200\\envir\\");
    EXPECT_EQ(quickFolderSubPath(QuickFolder::MapQuestDef), "\\Mir200\\Envir\\MapQuest_def\\");
}

}  // namespace
}  // namespace ms
