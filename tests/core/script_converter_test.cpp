// Whole-script conversion and tidy: section rules, word cutting, line ends, progress ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "script/script_converter.h"
#include "script/word_index.h"

namespace ms {
namespace {

// GBK words (the comments give them in UTF-8).
const std::string kGive = "\xb8\xf8\xd3\xe8";                        // 给予
const std::string kTake = "\xc4\xc3\xd7\xdf";                        // 拿走
const std::string kCall = "\xb5\xf7\xd3\xc3\xbd\xc5\xb1\xbe";        // 调用脚本
const std::string kMove = "\xd2\xc6\xb6\xaf";                        // 移动
const std::string kPresent = "\xd4\xf9\xcb\xcd";                     // 赠送
const std::string kCheckLevel = "\xbc\xec\xb2\xe9\xb5\xc8\xbc\xb6";  // 检查等级
const std::string kGold = "\xbd\xf0\xb1\xd2";                        // 金币
const std::string kWide = "\xa1\xa1";                                // full-width space

CommandTable makeTable() {
    CommandTable table;
    table.records() = {
        {"GY", "GIVE", kGive, "", 0},
        {"NZ", "TAKE", kTake, "", 0},
        {"DYJB", "#CALL", kCall, "", 0},
        {"YD", "MAPMOVE", kMove, "", 0},
        {"YD", "MOVE", kMove, "", 0},                // second record with the same Chinese name
        {"ZS", "GIVE", kPresent, "", 0},             // second record with the same keyword
        {"JCDJ", "checklevel", kCheckLevel, "", 0},  // lower-case keyword
        {"FSXX", "SENDMSG", "", "", 0},              // no Chinese name
    };
    return table;
}

struct ConvertCase {
    const char* name;
    ConvertDirection direction;
    std::string input;
    std::string expected;
};

const auto E = ConvertDirection::ToEnglish;
const auto C = ConvertDirection::ToChinese;

const ConvertCase kConvertCases[] = {
    {"EmptyTextStaysEmpty", E, "", ""},
    {"OnlyCommandSectionsConvert", E,
     kGive + " 1\n[@main]\n" + kGive + " 1\n#IF\n" + kGive + " 1\n#ACT\n" + kTake + " " + kGold +
         " 1\n#SAY\n" + kGive + " 1",
     kGive + " 1\r\n[@MAIN]\r\n" + kGive + " 1\r\n#IF\r\nGIVE 1\r\n#ACT\r\nTAKE " + kGold + " 1\r\n#SAY\r\n" +
         kGive + " 1"},
    {"LabelEndsSection", E, "#ACT\n[@next]\n" + kGive + " 1", "#ACT\r\n[@NEXT]\r\n" + kGive + " 1"},
    // Markers are read as the engines read them: trimmed, in any letter case, as the first word.
    {"ElseSayWithATrailingBlank", E, "#ACT\n#ELSESAY \n" + kGive + " 1\n#ELSESAY\n" + kGive + " 2",
     "#ACT\r\n#ELSESAY \r\n" + kGive + " 1\r\n#ELSESAY\r\n" + kGive + " 2"},
    {"ElseSayMustBeTheWholeWord", E, "#ACT\n#ELSESAYS\n" + kGive + " 1", "#ACT\r\n#ELSESAYS\r\nGIVE 1"},
    {"ElseActOpensCommands", E, "#SAY\n  #ELSEACT\n" + kGive + " 1", "#SAY\r\n  #ELSEACT\r\nGIVE 1"},
    {"IndentedIfIsAMarker", E, "#SAY\n  #IF\n" + kGive + " 1", "#SAY\r\n  #IF\r\nGIVE 1"},
    {"LowerCaseSayIsAMarker", E, "#ACT\n#say\n" + kGive + " 1", "#ACT\r\n#SAY\r\n" + kGive + " 1"},
    {"WordAloneLookedUpWhole", E, "#ACT\n" + kGive + "\n" + kGive + kWide, "#ACT\r\nGIVE\r\nGIVE"},
    {"TabKeepsArgumentsInTheWord", E, "#ACT\n" + kGive + "\t1", "#ACT\r\n" + kGive + "\t1"},
    {"IndentedCommandHasEmptyWord", E, "#ACT\n  " + kGive + " 1", "#ACT\r\n  " + kGive + " 1"},
    {"EmptyWordNeverMatchesEmptyName", E, "#ACT\n " + kGive, "#ACT\r\n " + kGive},
    {"FullWidthIndentedWordAlone", E, "#ACT\n" + kWide + kGive, "#ACT\r\nGIVE"},
    {"RestCopiedByteForByte", E, "#ACT\n" + kGive + "  a\xa1\xa1 \x1a x", "#ACT\r\nGIVE  A\xa1\xa1 \x1a X"},
    {"CallLineUsesHashWord", C, "#ACT\n#call [\\a.txt] @main", "#ACT\r\n" + kCall + " [\\A.TXT] @MAIN"},
    {"FirstChineseOccurrenceWins", E, "#ACT\n" + kMove + " 3 1 1", "#ACT\r\nMAPMOVE 3 1 1"},
    {"FirstKeywordOccurrenceWins", C, "#ACT\nGIVE 1", "#ACT\r\n" + kGive + " 1"},
    {"LowerCaseHPrefix", E, "#ACT\nh." + kGive + " 1\nH." + kTake, "#ACT\r\nH.GIVE 1\r\nH.TAKE"},
    {"HPrefixWithEmptyWord", E, "#ACT\nH. " + kGive, "#ACT\r\nH. " + kGive},
    {"TextIsUpperCased", C, "#act\ngive gold 1\n#say\nhello",
     "#ACT\r\n" + kGive + " GOLD 1\r\n#SAY\r\nHELLO"},
    {"LowerCaseKeywordNeverMatches", C, "#IF\ncheckLevel 5", "#IF\r\nCHECKLEVEL 5"},
    {"TargetKeepsTableCase", E, "#IF\n" + kCheckLevel + " 5", "#IF\r\nchecklevel 5"},
    {"TrailBytesAreNotUpperCased", E, "\x81\x61q\x81", "\x81\x61Q\x81"},
    {"LfBecomesCrLf", E, "a\nb\n", "A\r\nB\r\n"},
    {"NoFinalLineEndAdded", E, "a\r\nb", "A\r\nB"},
    {"EmptyLinesAtTheEndSurvive", E, "a\r\n\r\n\n", "A\r\n\r\n\r\n"},
    {"LoneCrAddsEmptyLineAtEnd", E, "a\rb\nc", "A\rB\r\nC\r\n"},
    {"CtrlZIsOrdinaryText", E, "#ACT\n\x1a\n" + kGive + " 1\x1a\n" + kTake,
     "#ACT\r\n\x1a\r\nGIVE 1\x1a\r\nTAKE"},
    {"NulIsOrdinaryText", E, std::string("#ACT\n\0\n", 7) + kGive + " 1",
     std::string("#ACT\r\n\0\r\n", 9) + "GIVE 1"},
};

class ConvertCases : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertCases, Converts) {
    const ConvertCase& c = GetParam();
    EXPECT_EQ(convertCommands(c.input, countEditorLines(c.input), makeTable(), c.direction), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ScriptConverter, ConvertCases, testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TidyCase {
    const char* name;
    std::string input;
    std::string expected;
    std::vector<std::pair<std::string, int>> labels;
};

const TidyCase kTidyCases[] = {
    {"EmptyTextStaysEmpty", "", "", {}},
    {"CommandLineCollapsed", "#ACT\n  give   gold\t\t1  \n", "#ACT\r\nGIVE GOLD 1\r\n", {}},
    {"SayLineTrimmedInnerSpacesKept", "#SAY\n  hello   world  ", "#SAY\r\nHELLO   WORLD", {}},
    {"IndentedMarkersAndLabelsCount",
     "  #act\n a  b\n \t[@next]  \n a  b",
     "#ACT\r\nA B\r\n[@NEXT]\r\nA  B",
     {{"[@NEXT]", 2}}},
    {"FullWidthSpacesInsideStay",
     "#IF\n" + kWide + "a" + kWide + "b  c" + kWide,
     "#IF\r\nA" + kWide + "B C",
     {}},
    {"ElseSayAndElseAct", "#ELSEACT\na  b\n#ELSESAY\na  b", "#ELSEACT\r\nA B\r\n#ELSESAY\r\nA  B", {}},
    {"BlankLinesBecomeEmpty", " \n\t\n" + kWide, "\r\n\r\n", {}},
    {"LabelsInOrderWithLineNumbers",
     "[@main]\r\n\r\n[@a]\n#ACT\n[@B]",
     "[@MAIN]\r\n\r\n[@A]\r\n#ACT\r\n[@B]",
     {{"[@MAIN]", 0}, {"[@A]", 2}, {"[@B]", 4}}},
    {"LoneCrStaysInLabelLine", "[@a]\r[@b]", "[@A]\r[@B]\r\n", {{"[@A]\r[@B]", 0}}},
    {"LabelLineCountsEarlierLoneCrs",
     "[@a]\r\r\nx\ry\n[@b]",
     "[@A]\r\r\nX\rY\r\n[@B]\r\n\r\n",
     {{"[@A]\r", 0}, {"[@B]", 4}}},
};

class TidyCases : public testing::TestWithParam<TidyCase> {};

TEST_P(TidyCases, Tidies) {
    const TidyCase& c = GetParam();
    TidyResult r = tidy(c.input, countEditorLines(c.input));
    EXPECT_EQ(r.text, c.expected);
    std::vector<std::pair<std::string, int>> labels;
    for (const ScriptLabel& l : r.labels) labels.emplace_back(l.label, l.line);
    EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(ScriptConverter, TidyCases, testing::ValuesIn(kTidyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptConverter, EditorLineCount) {
    struct Row {
        std::string text;
        size_t lines;
    } rows[] = {{"", 1},    {"a", 1},      {"a\n", 2},  {"a\r\n", 2},
                {"a\r", 2}, {"\r\r\n", 3}, {"\n\r", 3}, {"\r\n\r\n", 3}};
    for (const Row& r : rows) EXPECT_EQ(countEditorLines(r.text), r.lines) << testing::PrintToString(r.text);
}

TEST(ScriptConverter, TickOncePerHundredthOfTheLines) {
    struct Row {
        size_t lines;
        int ticks;
    } rows[] = {{99, 0}, {100, 100}, {250, 125}, {1000, 100}};
    const ScriptConverter converter(makeTable());
    for (const Row& r : rows) {
        std::string text;
        for (size_t i = 1; i < r.lines; ++i) text += "x\n";
        int converted = 0, tidied = 0;
        converter.convertCommands(text, r.lines, ConvertDirection::ToEnglish, [&] { ++converted; });
        ScriptConverter::tidy(text, r.lines, [&] { ++tidied; });
        EXPECT_EQ(converted, r.ticks) << r.lines;
        EXPECT_EQ(tidied, r.ticks) << r.lines;
    }
}

TEST(ScriptConverter, LineCountArgumentNeverDropsTextNorInventsMuch) {
    const CommandTable table = makeTable();
    // Fewer lines than the text has: every line is still written.
    EXPECT_EQ(convertCommands("a\nb\nc", 1, table, ConvertDirection::ToEnglish), "A\r\nB\r\nC");
    EXPECT_EQ(tidy(" a\n b ", 0).text, "A\r\nB");
    // More lines than the text has: empty lines at the end, up to what the text could hold.
    EXPECT_EQ(convertCommands("a", 3, table, ConvertDirection::ToEnglish), "A\r\n");
    EXPECT_EQ(convertCommands("a\r\r", 3, table, ConvertDirection::ToEnglish), "A\r\r\r\n\r\n");
    EXPECT_EQ(convertCommands("", 1000000, table, ConvertDirection::ToEnglish), "");
}

TEST(ScriptConverter, ConvertedLinesCounted) {
    size_t converted = 0;
    ScriptConverter(makeTable())
        .convertCommands("#ACT\n" + kGive + " 1\nnothing\n" + kTake + "\n#SAY\n" + kGive, 6,
                         ConvertDirection::ToEnglish, {}, &converted);
    EXPECT_EQ(converted, 2u);
}

TEST(ScriptConverter, ConverterOutlivesItsTable) {
    auto table = std::make_unique<CommandTable>(makeTable());
    const ScriptConverter converter(*table);
    table.reset();
    EXPECT_EQ(converter.convertCommands("#ACT\nGIVE 1", 2, ConvertDirection::ToChinese),
              "#ACT\r\n" + kGive + " 1");
}

TEST(WordIndex, AnswersLikeAScanInListOrder) {
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i) words.push_back("W" + std::to_string(i % 700));  // 300 duplicates
    words.push_back("");
    std::vector<std::string_view> views(words.begin(), words.end());
    const WordIndex index(views);
    for (size_t i = 0; i < words.size(); ++i) {
        int scan = static_cast<int>(std::find(words.begin(), words.end(), words[i]) - words.begin());
        ASSERT_EQ(index.find(words[i]), scan) << words[i];
    }
    EXPECT_EQ(index.find("W700"), -1);
    EXPECT_EQ(index.find("w1"), -1);  // byte for byte: case matters
    EXPECT_EQ(WordIndex().find(""), -1);
    EXPECT_EQ(WordIndex(std::vector<std::string_view>{"a", "b"}).find(""), -1);
}

}  // namespace
}  // namespace ms
