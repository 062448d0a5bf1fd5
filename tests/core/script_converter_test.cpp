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

// Builds a table whose record order the conversion cases depend on. Two records share the Chinese
// name kMove, and two share the keyword GIVE. One keyword is lower case, and one record has no
// Chinese name. The cases FirstChineseOccurrenceWins and FirstKeywordOccurrenceWins expect the
// earlier record to be used in each direction.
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

// One row of the parameterized conversion test. The name becomes the gtest test name, so it must
// be unique and made only of letters, digits and underscores.
struct ConvertCase {
    const char* name;
    ConvertDirection direction;
    std::string input;
    std::string expected;
};

// Short aliases that keep each row of the table on a few lines.
const auto E = ConvertDirection::ToEnglish;
const auto C = ConvertDirection::ToChinese;

// In OnlyCommandSectionsConvert, kGive is left alone before any marker, after [@main] and after
// #SAY. Only the lines after #IF and #ACT change. On those lines only the first word is converted,
// so the argument kGold stays as it is.
const ConvertCase kConvertCases[] = {
    {"EmptyTextStaysEmpty", E, "", ""},
    {"OnlyCommandSectionsConvert", E,
     kGive + " 1\n[@main]\n" + kGive + " 1\n#IF\n" + kGive + " 1\n#ACT\n" + kTake + " " + kGold +
         " 1\n#SAY\n" + kGive + " 1",
     kGive + " 1\n[@main]\n" + kGive + " 1\n#IF\nGIVE 1\n#ACT\nTAKE " + kGold + " 1\n#SAY\n" + kGive + " 1"},
    {"LabelEndsSection", E, "#ACT\n[@next]\n" + kGive + " 1", "#ACT\n[@next]\n" + kGive + " 1"},
    {"DataHeaderEndsSection", E, "#ACT\n[goods]\n" + kGive + "\t1", "#ACT\n[goods]\n" + kGive + "\t1"},
    // Markers are read as the engines read them: trimmed, in any letter case, as the first word.
    {"ElseSayWithATrailingBlank", E, "#ACT\n#ELSESAY \n" + kGive + " 1\n#ELSESAY\n" + kGive + " 2",
     "#ACT\n#ELSESAY \n" + kGive + " 1\n#ELSESAY\n" + kGive + " 2"},
    {"ElseSayMustBeTheWholeWord", E, "#ACT\n#ELSESAYS\n" + kGive + " 1", "#ACT\n#ELSESAYS\nGIVE 1"},
    {"ElseActOpensCommands", E, "#SAY\n  #ELSEACT\n" + kGive + " 1", "#SAY\n  #ELSEACT\nGIVE 1"},
    {"IndentedIfIsAMarker", E, "#SAY\n  #IF\n" + kGive + " 1", "#SAY\n  #IF\nGIVE 1"},
    {"MarkersInAnyCase", E, "#say\n" + kGive + "\n#act\n" + kGive + "\n#elsesay\n" + kGive,
     "#say\n" + kGive + "\n#act\nGIVE\n#elsesay\n" + kGive},
    {"WordAloneLookedUpWhole", E, "#ACT\n" + kGive + "\n" + kGive + kWide, "#ACT\nGIVE\n" + kGive + kWide},
    {"TabEndsTheWord", E, "#ACT\n" + kGive + "\t1", "#ACT\nGIVE\t1"},
    {"IndentationIsKept", E, "#ACT\n  " + kGive + " 1\n" + kWide + kGive + "\n \t",
     "#ACT\n  GIVE 1\n" + kWide + "GIVE\n \t"},
    {"RestCopiedByteForByte", E, "#ACT\n" + kGive + "  a\xa1\xa1 \x1a x", "#ACT\nGIVE  a\xa1\xa1 \x1a x"},
    {"CallLineUsesHashWord", C, "#ACT\n#call [\\a.txt] @main", "#ACT\n" + kCall + " [\\a.txt] @main"},
    {"FirstChineseOccurrenceWins", E, "#ACT\n" + kMove + " 3 1 1", "#ACT\nMAPMOVE 3 1 1"},
    {"FirstKeywordOccurrenceWins", C, "#ACT\nGIVE 1", "#ACT\n" + kGive + " 1"},
    {"HPrefixKeptAsWritten", E, "#ACT\nh." + kGive + " 1\nH." + kTake, "#ACT\nh.GIVE 1\nH.TAKE"},
    {"NoNameOnTheOtherSideKeepsTheWord", C, "#ACT\nsendmsg 5 hi", "#ACT\nsendmsg 5 hi"},
    {"TabIndentedCommand", E, "#ACT\n\t" + kGive + " 1", "#ACT\n\tGIVE 1"},
    {"HPrefixWithEmptyWord", E, "#ACT\nH. " + kGive, "#ACT\nH. " + kGive},
    // The words match without regard to case and come out as the table spells them; every
    // other letter, the dialog's and the arguments', keeps its case.
    {"OnlyTheWordChangesCase", C, "#act\ngive Gold 1\n#say\nHello Player <@next>",
     "#act\n" + kGive + " Gold 1\n#say\nHello Player <@next>"},
    {"KeywordMatchesInAnyCase", C, "#IF\ncheckLevel 5\nCHECKLEVEL 6",
     "#IF\n" + kCheckLevel + " 5\n" + kCheckLevel + " 6"},
    {"TargetKeepsTableCase", E, "#IF\n" + kCheckLevel + " 5", "#IF\nchecklevel 5"},
    {"TrailBytesAreNotLetters", C, "#ACT\ngive \x81\x61q\x81", "#ACT\n" + kGive + " \x81\x61q\x81"},
    // Each line keeps its own line end: CR LF, LF and a lone CR, which ends a line as it does in
    // the editor, and nothing is added at the end.
    {"LineEndsKept", C, "#ACT\rgive 1\r\ngive 2\ngive 3\r\r\ngive 4",
     "#ACT\r" + kGive + " 1\r\n" + kGive + " 2\n" + kGive + " 3\r\r\n" + kGive + " 4"},
    {"EmptyLinesAtTheEndSurvive", E, "a\r\n\r\n\n", "a\r\n\r\n\n"},
    {"CrOnlyScript", E, "[@main]\r#ACT\r" + kGive + " 1\r", "[@main]\r#ACT\rGIVE 1\r"},
    {"CtrlZIsOrdinaryText", E, "#ACT\n\x1a\n" + kGive + " 1\x1a\n" + kTake, "#ACT\n\x1a\nGIVE 1\x1a\nTAKE"},
    {"NulIsOrdinaryText", E, std::string("#ACT\n\0\n", 7) + kGive + " 1",
     std::string("#ACT\n\0\n", 7) + "GIVE 1"},
};

// Empty fixture; each instance receives one ConvertCase through GetParam().
class ConvertCases : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertCases, Converts) {
    const ConvertCase& c = GetParam();
    // The line count passed in is the editor's count for the same text.
    // LineCountArgumentOnlyPacesTheTicks shows the output does not depend on it.
    EXPECT_EQ(convertCommands(c.input, countEditorLines(c.input), makeTable(), c.direction), c.expected);
}

// Uses each row's own name as the test suffix instead of gtest's numeric index, so a failure names
// the case.
INSTANTIATE_TEST_SUITE_P(ScriptConverter, ConvertCases, testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected labels are pairs of label text and zero-based line index, in the order the labels
// appear.
struct TidyCase {
    const char* name;
    std::string input;
    std::string expected;
    std::vector<std::pair<std::string, int>> labels;
};

const TidyCase kTidyCases[] = {
    {"EmptyTextStaysEmpty", "", "", {}},
    {"CommandLineCollapsed", "#ACT\n  give   gold\t\t1  \n", "#ACT\ngive gold 1\n", {}},
    // What players read keeps every byte: the dialog's indentation and spacing.
    {"DialogLinesKept",
     "#SAY\n" + kWide + kWide + "hello   world  \n\tx",
     "#SAY\n" + kWide + kWide + "hello   world  \n\tx",
     {}},
    {"DataLinesKept",
     "#ACT\ngive 1\n[goods]\n" + kGold + "\t200\t1 \n",
     "#ACT\ngive 1\n[goods]\n" + kGold + "\t200\t1 \n",
     {}},
    {"IndentedMarkersAndLabelsCount",
     "  #act\n a  b\n \t[@next]  \n a  b",
     "#act\na b\n[@next]\n a  b",
     {{"[@next]", 2}}},
    {"FullWidthSpacesInsideStay",
     "#IF\n" + kWide + "a" + kWide + "b  c" + kWide,
     "#IF\na" + kWide + "b c",
     {}},
    {"ElseSayAndElseAct", "#ELSEACT\na  b\n#ELSESAY\na  b", "#ELSEACT\na b\n#ELSESAY\na  b", {}},
    {"BlankCommandLinesBecomeEmpty", "#IF\n \n\t\n" + kWide, "#IF\n\n\n", {}},
    {"BlankLinesOutsideCommandsKept", " \n\t\n" + kWide, " \n\t\n" + kWide, {}},
    {"LabelsInOrderWithLineNumbers",
     "[@main]\r\n\r\n[@a]\n#ACT\n[@B]",
     "[@main]\r\n\r\n[@a]\n#ACT\n[@B]",
     {{"[@main]", 0}, {"[@a]", 2}, {"[@B]", 4}}},
    // A lone CR ends a line, as in the editor: each label is on its own line, and every line
    // keeps its line end.
    {"LoneCrEndsALine", "[@a]\r[@b]", "[@a]\r[@b]", {{"[@a]", 0}, {"[@b]", 1}}},
    {"BlankLineAfterALoneCrKeepsItsBlanks", "#IF\rx\r\t\ny", "#IF\rx\r\t\ny", {}},
    {"CrCrLfIsTwoLines",
     "[@a] \r\r\n#ACT\r give  1 \n[@b]",
     "[@a]\r\r\n#ACT\rgive 1\n[@b]",
     {{"[@a]", 0}, {"[@b]", 4}}},
};

class TidyCases : public testing::TestWithParam<TidyCase> {};

TEST_P(TidyCases, Tidies) {
    const TidyCase& c = GetParam();
    // TidyResult carries both the rewritten text and the labels found on the way.
    TidyResult r = tidy(c.input, countEditorLines(c.input));
    EXPECT_EQ(r.text, c.expected);
    std::vector<std::pair<std::string, int>> labels;
    // Flattens the labels into pairs so one EXPECT_EQ can compare them and print both vectors when
    // they differ.
    for (const ScriptLabel& l : r.labels) labels.emplace_back(l.label, l.line);
    EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(ScriptConverter, TidyCases, testing::ValuesIn(kTidyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each CR LF, LF and lone CR ends one line, and the count is the number of line ends plus one. So
// "" counts 1, "a\n" counts 2, and "\r\r\n" counts 3: a lone CR, then a CR LF.
TEST(ScriptConverter, EditorLineCount) {
    struct Row {
        std::string text;
        size_t lines;
    } rows[] = {{"", 1},    {"a", 1},      {"a\n", 2},  {"a\r\n", 2},
                {"a\r", 2}, {"\r\r\n", 3}, {"\n\r", 3}, {"\r\n\r\n", 3}};
    // PrintToString shows the control characters escaped, so a failing row is readable.
    for (const Row& r : rows) EXPECT_EQ(countEditorLines(r.text), r.lines) << testing::PrintToString(r.text);
}

// The rows fit one tick every lines/100 lines, rounded down. With 99 lines the step is 0 and there
// are no ticks. With 250 lines the step is 2, giving 125 ticks, and with 1000 lines the step is
// 10, giving 100 ticks.
TEST(ScriptConverter, TickOncePerHundredthOfTheLines) {
    struct Row {
        size_t lines;
        int ticks;
    } rows[] = {{99, 0}, {100, 100}, {250, 125}, {1000, 100}};
    const ScriptConverter converter(makeTable());
    for (const Row& r : rows) {
        std::string text;
        // Appends lines-1 copies of "x\n". The final line end opens an empty last line, so the
        // text has exactly r.lines editor lines.
        for (size_t i = 1; i < r.lines; ++i) text += "x\n";
        int converted = 0, tidied = 0;
        // The member form of convertCommands takes a tick callback, which here only counts how
        // often it is called.
        converter.convertCommands(text, r.lines, ConvertDirection::ToEnglish, [&] { ++converted; });
        // tidy is static and needs no table; it ticks at the same pace as conversion.
        ScriptConverter::tidy(text, r.lines, [&] { ++tidied; });
        EXPECT_EQ(converted, r.ticks) << r.lines;
        EXPECT_EQ(tidied, r.ticks) << r.lines;
    }
}

TEST(ScriptConverter, LineCountArgumentOnlyPacesTheTicks) {
    // The text's own lines are written, whatever count the caller had.
    const CommandTable table = makeTable();
    // These counts include zero, a count smaller than the text and one far larger. None of them
    // changes the output.
    for (size_t lines : {0, 1, 3, 1000000}) {
        EXPECT_EQ(convertCommands("a\nb\rc", lines, table, ConvertDirection::ToEnglish), "a\nb\rc");
        // The lone CR after #IF ends the marker line, so " a" and " b " are command lines and are
        // trimmed.
        EXPECT_EQ(tidy("#IF\r a\n b ", lines).text, "#IF\ra\nb");
    }
}

TEST(ScriptConverter, ANameWithALineBreakIsNeverWritten) {
    CommandTable table = makeTable();
    // Adds a record whose keyword contains CR LF, with a two-byte Chinese name.
    table.records().push_back({"XX", "BROKEN\r\nLINE", "\xc6\xc6", "", 0});  // 破
    // The Chinese word is kept rather than replaced by a keyword that would put a line break into
    // the output.
    EXPECT_EQ(convertCommands("#ACT\n\xc6\xc6 1", 2, table, ConvertDirection::ToEnglish), "#ACT\n\xc6\xc6 1");
}

// Only lines actually rewritten are counted. Under #ACT, kGive and kTake convert; "nothing" is not
// in the table, and kGive after #SAY is dialog, so the count is 2.
TEST(ScriptConverter, ConvertedLinesCounted) {
    size_t converted = 0;
    // The empty braces pass no tick callback; the last argument receives the count of converted
    // lines.
    ScriptConverter(makeTable())
        .convertCommands("#ACT\n" + kGive + " 1\nnothing\n" + kTake + "\n#SAY\n" + kGive, 6,
                         ConvertDirection::ToEnglish, {}, &converted);
    EXPECT_EQ(converted, 2u);
}

// The converter keeps what it needs from the table. Conversion still works after the table it was
// built from has been destroyed.
TEST(ScriptConverter, ConverterOutlivesItsTable) {
    auto table = std::make_unique<CommandTable>(makeTable());
    const ScriptConverter converter(*table);
    table.reset();
    EXPECT_EQ(converter.convertCommands("#ACT\nGIVE 1", 2, ConvertDirection::ToChinese),
              "#ACT\n" + kGive + " 1");
}

TEST(WordIndex, AnswersLikeAScanInListOrder) {
    std::vector<std::string> words;
    // i % 700 gives W0 to W699, and then i from 700 to 999 repeats W0 to W299. So words[750] is
    // "W50", and its first position is 50.
    for (int i = 0; i < 1000; ++i) words.push_back("W" + std::to_string(i % 700));  // 300 duplicates
    // The empty string sits at index 1000, so the loop also checks that "" is found when it is in
    // the list.
    words.push_back("");
    std::vector<std::string_view> views(words.begin(), words.end());
    const WordIndex index(views);
    for (size_t i = 0; i < words.size(); ++i) {
        // The reference answer is the position of the first equal word, as found by a linear scan.
        int scan = static_cast<int>(std::find(words.begin(), words.end(), words[i]) - words.begin());
        ASSERT_EQ(index.find(words[i]), scan) << words[i];
    }
    EXPECT_EQ(index.find("W700"), -1);
    EXPECT_EQ(index.find("w1"), -1);  // byte for byte: case matters
    // An empty index, or a list without "", gives -1 for the empty string. Finding "" at position
    // 1000 above comes from the list, not from a special case.
    EXPECT_EQ(WordIndex().find(""), -1);
    EXPECT_EQ(WordIndex(std::vector<std::string_view>{"a", "b"}).find(""), -1);
}

}  // namespace
}  // namespace ms
