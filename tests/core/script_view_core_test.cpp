/*
 * Tests the pieces a script view refresh is built from: the window of lines around the view, the
 * line-number margin width, splitting window text into lines with their GBK forms, the cache that
 * reuses converted lines, and the rules for colouring command words and dialog blocks. Most tests
 * are parameterized: each case struct feeds one TEST_P, and the lambda closing each INSTANTIATE
 * call turns the case's name field into the test's name. Scripts are written in GBK and passed
 * through toUtf8 first. The last tests run planRefresh against a SegmentIndex, which keeps its
 * entries between calls.
 */
#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "script/command_catalog.h"
#include "script/refresh_pass.h"
#include "script/script_diagnostics.h"
#include "script/window_line_cache.h"

namespace ms {
namespace {

// GBK pieces: 测试 (a label name), 给予 (a Chinese command name), the full-width space.
constexpr const char* kTest = "\xb2\xe2\xca\xd4";
constexpr const char* kGive = "\xb8\xf8\xd3\xe8";
constexpr const char* kWideSpace = "\xa1\xa1";

// Test scripts are written in GBK and converted here, because window lines hold UTF-8 as the
// editor does and carry the GBK form beside it.
std::vector<WindowLine> linesOf(const std::string& gbk) { return splitWindowLines(toUtf8(gbk)); }

// Only GIVE, its Chinese name kGive, CLOSE and CLOSE's own Chinese name become known command
// words; every other word in the cases below is unknown.
CommandTable sampleTable() {
    CommandTable table;
    table.records().push_back({"GY", "GIVE", kGive, "", 0});
    table.records().push_back({"GB", "CLOSE", "\xb9\xd8\xb1\xd5", "", 0});
    return table;
}

// The expected pairs fit start = max(0, firstVisible − 20) and end = min(lineCount, start +
// onScreen + 40): Scrolled gives 50 − 20 = 30 and 30 + 30 + 40 = 100, AtTop clamps the start to 0
// yet still reaches 70, and ClampedToLineCount cuts 960 + 70 = 1030 down to 1000.
struct WindowCase {
    const char* name;
    int firstVisible, onScreen, lineCount;
    RefreshWindow expected;
};

class Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Window, ReachesTwentyLinesAroundTheView) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(refreshWindow(c.firstVisible, c.onScreen, c.lineCount), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, Window,
                         ::testing::Values(WindowCase{"AtTop", 0, 30, 1000, {0, 70}},
                                           WindowCase{"TwentyIsStillTop", 20, 30, 1000, {0, 70}},
                                           WindowCase{"Scrolled", 50, 30, 1000, {30, 100}},
                                           WindowCase{"ClampedToLineCount", 980, 30, 1000, {960, 1000}},
                                           WindowCase{"ShortDocument", 0, 30, 5, {0, 5}},
                                           WindowCase{"NegativeInputs", -4, -1, -9, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The width changes exactly where firstVisible + 20 gains a digit: 79 + 20 = 99 keeps two digits
// and gets 20, 85 + 20 = 105 has three and gets 30, and 980 + 20 = 1000 has four and gets 38. At
// 999980 the sum reaches seven digits and the call returns −1.
struct MarginCase {
    const char* name;
    int firstVisible;
    int width;
};

class Margin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(Margin, GrowsWithTheLineNumbers) {
    EXPECT_EQ(lineNumberMarginWidth(GetParam().firstVisible), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Widths, Margin,
                         ::testing::Values(MarginCase{"Line79", 79, 20}, MarginCase{"Line85", 85, 30},
                                           MarginCase{"Line979", 979, 30}, MarginCase{"Line980", 980, 38},
                                           MarginCase{"Line9980", 9980, 47},
                                           MarginCase{"Line99980", 99980, 60},
                                           MarginCase{"MillionUnchanged", 999980, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A CR LF pair, a lone LF and a lone CR each end a line, and the final line end opens no empty
// line after it, so the first text gives five lines and the empty text none.
TEST(WindowLines, SplitOnlyAtCrLf) {
    auto lines = splitWindowLines("a\r\n\r\nb\nc\rd\r\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].utf8, "a");
    EXPECT_EQ(lines[1].utf8, "");
    EXPECT_EQ(lines[2].utf8, "b");
    EXPECT_EQ(lines[3].utf8, "c");
    EXPECT_EQ(lines[4].utf8, "d");
    EXPECT_EQ(splitWindowLines("x\r\r\n").size(), 2u);  // CR then CR LF: two editor lines
    EXPECT_TRUE(splitWindowLines("").empty());
}

// utf8Offset takes a byte offset in the GBK form and returns the UTF-8 byte offset of the same
// place in the line.
TEST(WindowLines, GbkOffsetsMapToCharacterBoundaries) {
    // 测 (2 GBK bytes, 3 UTF-8), an emoji GBK cannot hold (one "?", 4 UTF-8), "x".
    WindowLine line = makeWindowLine(toUtf8("\xb2\xe2") + "\xf0\x9f\x98\x80x");
    // The GBK form is four bytes long against eight in UTF-8, so the two sets of offsets part
    // after the first character.
    EXPECT_EQ(line.gbk, "\xb2\xe2?x");
    EXPECT_EQ(line.utf8Offset(0), 0u);
    EXPECT_EQ(line.utf8Offset(1), 3u);  // inside 测: rounds up to its end
    EXPECT_EQ(line.utf8Offset(2), 3u);
    // The ? at GBK byte 2 stands for all four emoji bytes, so GBK offset 3 lands at 3 + 4 = 7.
    EXPECT_EQ(line.utf8Offset(3), 7u);
    EXPECT_EQ(line.utf8Offset(4), 8u);
    EXPECT_EQ(line.utf8Offset(5), 9u);  // one past the text: into the line end
}

// Two passes over one window; firstBefore and firstAfter are the document lines of the window's
// first line in each pass.
struct CacheCase {
    const char* name;
    int firstBefore;
    std::string before;  // GBK
    int firstAfter;
    std::string after;  // GBK
    size_t converted;   // lines the second pass had to convert
};

class LineCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(LineCache, GivesTheSplitLinesConvertingOnlyChangedOnes) {
    const CacheCase& c = GetParam();
    WindowLineCache cache;
    cache.update(c.firstBefore, toUtf8(c.before));
    const std::string after = toUtf8(c.after);
    const std::vector<WindowLine>& got = cache.update(c.firstAfter, after);
    const std::vector<WindowLine> want = splitWindowLines(after);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].utf8, want[k].utf8) << k;
        EXPECT_EQ(got[k].gbk, want[k].gbk) << k;
        EXPECT_EQ(got[k].utf8At, want[k].utf8At) << k;
    }
    EXPECT_EQ(cache.converted(), c.converted);
}

// Four lines that most cache cases start from and then edit.
const std::string kFour = std::string("#ACT\r\n") + kGive + " 1\r\n" + kTest + "\r\nCLOSE\r\n";

// LineDeleted converts nothing because each remaining line stood one line away from its new place
// in the first pass. EmptiedWindow has nothing to convert, while FromEmpty has nothing to reuse.
INSTANTIATE_TEST_SUITE_P(
    Edits, LineCache,
    ::testing::Values(
        CacheCase{"Unchanged", 0, kFour, 0, kFour, 0},
        CacheCase{"OneLineTyped", 0, kFour, 0,
                  std::string("#ACT\r\n") + kGive + " 12\r\n" + kTest + "\r\nCLOSE\r\n", 1},
        CacheCase{"LineInserted", 0, kFour, 0,
                  std::string("#ACT\r\n") + kGive + " 1\r\nnew\r\n" + kTest + "\r\nCLOSE\r\n", 1},
        CacheCase{"LineDeleted", 0, kFour, 0, std::string("#ACT\r\n") + kTest + "\r\nCLOSE\r\n", 0},
        // Enter inside a line: the line changes and a new one follows it.
        CacheCase{"LineSplit", 0, kFour, 0,
                  std::string("#ACT\r\n") + kGive + "\r\n 1\r\n" + kTest + "\r\nCLOSE\r\n", 2},
        CacheCase{"ScrolledDownTwo", 10, kFour, 12, kTest + std::string("\r\nCLOSE\r\nx\r\ny"), 2},
        CacheCase{"ScrolledUpOne", 10, kFour, 9, "z\r\n" + kFour, 1},
        CacheCase{"SameTextElsewhere", 0, kFour, 500, "a\r\n#ACT\r\nb\r\nc", 4},
        CacheCase{"EmptiedWindow", 0, kFour, 0, "", 0}, CacheCase{"FromEmpty", 0, "", 0, kFour, 4},
        // Only lines one away are looked at; equal blank lines may come from a neighbour.
        CacheCase{"BlankLinesShift", 0, "a\r\n\r\n\r\nb", 0, "a\r\n\r\n\r\n\r\nb", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each run holds the document line (window line plus 10), then the editor bytes from the line's
// start through one byte past the word, then a value that is 9 in every case. GIVE and its space
// give 5, kGive's six UTF-8 bytes and the space give 7, and two indent spaces raise GIVE's 5 to 7.
struct WordCase {
    const char* name;
    std::string script;  // GBK; window starts at line 10
    std::vector<LineStyleRun> runs;
};

class CommandWords : public ::testing::TestWithParam<WordCase> {};

// Words are coloured only on lines after #ACT, #IF or #ELSEACT inside the window. #SAY, #ELSESAY
// or a label ends that, and lines above the first marker in the window count as outside.
TEST_P(CommandWords, ColourKnownCommandsInCommandSections) {
    CommandWordSet words(sampleTable());
    EXPECT_EQ(commandWordRuns(linesOf(GetParam().script), 10, words), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CommandWords,
    ::testing::Values(
        WordCase{"KeywordAndTheSpaceAfterIt", "#ACT\r\nGIVE X 1", {{11, 5, 9}}},
        WordCase{"ChineseName", std::string("#ACT\r\n") + kGive + " 1", {{11, 7, 9}}},
        WordCase{"WordAloneReachesIntoLineEnd", "#IF\r\nCLOSE\r\n", {{11, 6, 9}}},
        WordCase{"HPrefixColouredWithTheWord", "#ACT\r\nH.GIVE 1", {{11, 7, 9}}},
        WordCase{"IndentedByAsciiSpaces", "#ACT\r\n  GIVE 1", {{11, 7, 9}}},
        // Two GBK bytes of full-width space are three in the editor.
        WordCase{"IndentedByFullWidthSpace", std::string("#ACT\r\n") + kWideSpace + "GIVE 1", {{11, 8, 9}}},
        WordCase{"ElseActOpensCommands", "#ELSEACT\r\nGIVE 1", {{11, 5, 9}}},
        // Keywords in any letter case, as the checker takes them.
        WordCase{"LowerCaseKeyword", "#ACT\r\ngive 1", {{11, 5, 9}}},
        WordCase{"WordEndsAtATab", "#ACT\r\nGIVE\t1", {{11, 5, 9}}},
        WordCase{"SayTextNotColoured", "#SAY\r\nGIVE 1", {}},
        WordCase{"ElseSayEndsCommands", "#ACT\r\n#ELSESAY\r\nGIVE 1", {}},
        WordCase{"MarkerAboveWindowUnknown", "GIVE 1\r\nCLOSE", {}},
        // A label opens dialog text, as the engines read it and the converter and checker do.
        WordCase{"LabelEndsCommands", "#ACT\r\n[@next]\r\nGIVE 1", {}},
        WordCase{"LowerCaseMarkers", "#act\r\nGIVE 1\r\n#say\r\nCLOSE", {{11, 5, 9}}},
        WordCase{"EmptyLinesSkipped", "#ACT\r\n\r\n   \r\nCLOSE", {{13, 6, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty record makes the empty string a known word, yet H. followed by nothing, whether alone
// or before a space, gives no run.
TEST(CommandWords, BareHPrefixWithEmptyRecordColoursNothing) {
    CommandTable table = sampleTable();
    table.records().push_back({});  // tables may hold empty records
    CommandWordSet words(table);
    EXPECT_TRUE(words.contains(""));
    EXPECT_TRUE(commandWordRuns(linesOf("#ACT\r\nH. 1\r\nH."), 0, words).empty());
}

// syncWith rebuilds the set from the reassigned table, so words of the old table drop out.
// contains matches the English name in any letter case and the Chinese name as given.
TEST(CommandWordSet, FollowsAReloadedTable) {
    CommandTable table = sampleTable();
    CommandWordSet words(table);
    EXPECT_TRUE(words.contains("GIVE"));
    EXPECT_TRUE(words.contains(kGive));
    EXPECT_TRUE(words.contains("give"));
    CommandTable other;
    other.records().push_back({"MV", "MAPMOVE", "\xd2\xc6\xb6\xaf", "", 0});
    table = other;
    words.syncWith(table);
    EXPECT_FALSE(words.contains("GIVE"));
    EXPECT_TRUE(words.contains("MAPMOVE"));
}

struct AgreementCase {
    const char* name;
    std::string script;  // GBK; the command is on line 1
    bool known;
};

class ColourAndCheck : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(ColourAndCheck, ColourExactlyTheCommandsTheCheckerKnows) {
    CommandTable table = sampleTable();
    table.records().push_back({"BK", "BREAK", "", "", 0});
    table.records().push_back({"CA", "CHECKACCOUNTLIST", "", "", 0});
    const CommandCatalog catalog = CommandCatalog::fromTable(table);
    const ScriptModel model(GetParam().script);
    bool accepted = true;
    for (const Diagnostic& d : diagnoseScript(model, LabelScope(), &catalog))
        if (d.code == "unknown-command" && d.line == 1) accepted = false;
    const bool coloured = !commandWordRuns(linesOf(GetParam().script), 0, CommandWordSet(table)).empty();
    EXPECT_EQ(accepted, GetParam().known);
    EXPECT_EQ(coloured, GetParam().known);
}

// In UnknownUpperCase, CHECKACCOUNT is only a prefix of CHECKACCOUNTLIST, and neither side accepts
// a prefix as the word.
INSTANTIATE_TEST_SUITE_P(
    Case, ColourAndCheck,
    ::testing::Values(AgreementCase{"UpperCase", "#ACT\r\nBREAK\r\n", true},
                      AgreementCase{"LowerCase", "#act\r\nbreak\r\n", true},
                      AgreementCase{"MixedCase", "#If\r\nCheckAccountList a.txt\r\n", true},
                      AgreementCase{"MixedCaseElseAct", "#ElseAct\r\ncheckACCOUNTlist a.txt\r\n", true},
                      AgreementCase{"PrefixedLowerCase", "#ACT\r\nH.give 1\r\n", true},
                      AgreementCase{"TabAfterTheWord", "#ACT\r\nGive\t1\r\n", true},
                      AgreementCase{"ChineseName", std::string("#act\r\n") + kGive + " 1\r\n", true},
                      AgreementCase{"UnknownWord", "#act\r\nbreaks\r\n", false},
                      AgreementCase{"UnknownUpperCase", "#ACT\r\nCHECKACCOUNT\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each block holds its first and last window line and whether the block is still open at the
// window's end.
struct BlockCase {
    const char* name;
    std::string script;  // GBK; window starts at line 0
    std::vector<BlockStyleRun> blocks;
};

class DialogBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DialogBlocks, ColourTextBetweenOpenerAndNextMarker) {
    EXPECT_EQ(dialogBlockRuns(linesOf(GetParam().script), 0), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DialogBlocks,
    ::testing::Values(
        BlockCase{"SayUpToAct", "[@main]\r\n#SAY\r\nhello\\\r\nworld\r\n#ACT\r\nCLOSE", {{2, 3, false}}},
        BlockCase{"LabelOpensBlock", "[@main]\r\ntext\r\n#IF", {{1, 1, false}}},
        BlockCase{"SayThenActColoursNothing", "#SAY\r\n#ACT\r\nCLOSE", {}},
        BlockCase{"OpenAtWindowEndRunsIntoNextLine", "#SAY\r\nhi\r\nthere", {{1, 3, true}}},
        BlockCase{"OpenerOnLastLineColoursNothing", "#ACT\r\nCLOSE\r\n#SAY", {}},
        BlockCase{"ElseSayClosesAndReopens",
                  "#SAY\r\na\r\n#ELSESAY\r\nb\r\n#ELSEACT\r\n",
                  {{1, 1, false}, {3, 3, false}}},
        BlockCase{"IndentedMarkersCount", "  #SAY\r\na\r\n  #IF\r\n", {{1, 1, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshPass, RecordsLabelsWithTheirEditorLines) {
    SegmentIndex index;
    CommandWordSet words(sampleTable());
    std::string script = std::string("[@main]\r\n#SAY\r\n  [@") + kTest + "]  \r\n#ACT\r\nCLOSE";
    RefreshPlan plan = planRefresh(linesOf(script), 30, words, index);
    EXPECT_EQ(index.entries(),
              (std::vector<SegmentEntry>{{"[@main]", 30}, {std::string("[@") + kTest + "]", 32}}));
    EXPECT_EQ(plan.labelUpdates.size(), 2u);
    EXPECT_EQ(plan.commandWords, (std::vector<LineStyleRun>{{34, 6, 9}}));
    // Seen again where they were: nothing to tell the list.
    EXPECT_TRUE(planRefresh(linesOf(script), 30, words, index).labelUpdates.empty());
}

// [@second] is the window's third line, so it lands on 5 + 2 = 7. An empty word set is enough here
// because only labels are checked.
TEST(RefreshPass, LfOnlyDocumentKeepsEditorLineNumbers) {
    // Real server scripts often end lines in LF alone; their labels must land on their lines.
    SegmentIndex index;
    planRefresh(linesOf("[@first]\n#SAY\n[@second]\n"), 5, CommandWordSet(), index);
    ASSERT_EQ(index.size(), 2);
    EXPECT_EQ(index.entry(0).label, "[@first]");
    EXPECT_EQ(index.entry(0).line, 5);
    EXPECT_EQ(index.entry(1).label, "[@second]");
    EXPECT_EQ(index.entry(1).line, 7);
}

}  // namespace
}  // namespace ms
