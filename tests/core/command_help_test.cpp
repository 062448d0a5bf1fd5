/*
 * Tests the help text built for a command record and the two lookups that find a record. One
 * lookup goes from the opening word of a script line and the other from a Chinese name shown in
 * the command tree. Records are numbered from 1, and 0 means none was found. The sample table
 * holds deliberate clashes between keywords and Chinese names, so each test pins down which record
 * wins.
 */
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "editing/command_help.h"

namespace ms {
namespace {

// 首拼: / \r\n中文: / \r\n解释: / \r\n无参数 in GBK.
const std::string kInitials = "\xca\xd7\xc6\xb4:";
const std::string kName = "\r\n\xd6\xd0\xce\xc4:";
const std::string kExplain = "\r\n\xbd\xe2\xca\xcd:";
const std::string kNoParams = "\r\n\xce\xde\xb2\xce\xca\xfd";

const std::string kGiveName = "\xb8\xf8\xd3\xe8";  // 给予
const std::string kTakeName = "\xca\xd5\xc8\xa1";  // 收取

CommandTable sampleTable() {
    CommandTable table;
    table.records() = {
        {"GY", "GIVE", kGiveName, "\xce\xef\xc6\xb7 \xca\xfd\xc1\xbf"},  // 物品 数量
        {"SQ", "TAKE", kTakeName, ""},
        {"XX", "CLOSE", "TAKE", ""},   // a later record whose Chinese name is an earlier keyword
        {"YY", kGiveName, "DUP", ""},  // a later keyword equal to an earlier Chinese name
        {"ZZ", "MOVR", kTakeName, "x"},
    };
    return table;
}

TEST(HelpText, ExplanationOrNoParameters) {
    CommandTable table = sampleTable();
    // Record 1 has an explanation, so its help ends with the explanation heading and text. Record
    // 2 has none, so helpText ends with the no-parameters line instead, while
    // helpTextWithExplanation still ends with an empty explanation heading.
    EXPECT_EQ(helpText(table.record(1)),
              kInitials + "GY" + kName + kGiveName + kExplain + table.record(1).explanation);
    EXPECT_EQ(helpText(table.record(2)), kInitials + "SQ" + kName + kTakeName + kNoParams);
    EXPECT_EQ(helpTextWithExplanation(table.record(2)), kInitials + "SQ" + kName + kTakeName + kExplain);
}

struct LineRow {
    const char* name;
    std::string line;
    int record;
};

// The rows show the line rules. ASCII and full-width blanks before the word are skipped, and an H.
// prefix is dropped only when the word follows it directly. The word ends at a blank or the line
// end, and letter case must match. When two records could claim a word, the lower-numbered one is
// returned, so TAKE gives 2 rather than the record whose Chinese name is TAKE.
TEST(CommandOfLine, FindsTheCommandThatOpensTheLine) {
    const CommandTable table = sampleTable();
    const LineRow rows[] = {
        {"blanks, keyword and parameters", "  GIVE \xbd\xf0\xb1\xd2 1\r\n", 1},
        {"full-width blank before keyword", "\xa1\xa1TAKE\r\n", 2},
        {"H prefix", "H.TAKE 1\r\n", 2},
        {"last line without terminator", "TAKE", 2},
        {"bare LF line end", "TAKE\n", 2},
        {"Chinese name", kTakeName + " 1\r\n", 2},
        {"earlier record wins by Chinese name", kGiveName + "\r\n", 1},
        {"keyword tried before a later Chinese name", "TAKE\r\n", 2},
        {"letter case counts", "give 1\r\n", 0},
        {"unknown word", "#IF\r\n", 0},
        {"empty line", "\r\n", 0},
        {"empty last line", "", 0},
        {"H prefix then a space", "H. GIVE\r\n", 0},
    };
    for (const LineRow& row : rows) EXPECT_EQ(commandOfLine(table, row.line), row.record) << row.name;
}

TEST(CommandOfTreeItem, LastRecordOfThatNameWins) {
    const CommandTable table = sampleTable();
    // Tree items are matched by Chinese name only, and the last record with that name wins:
    // records 2 and 5 share a name, so the result is 5. Unknown and empty names give 0.
    EXPECT_EQ(commandOfTreeItem(table, kTakeName), 5);
    EXPECT_EQ(commandOfTreeItem(table, kGiveName), 1);
    EXPECT_EQ(commandOfTreeItem(table, "\xc3\xfc\xc1\xee\xd2\xbb\xc0\xc0"), 0);  // 命令一览
    EXPECT_EQ(commandOfTreeItem(table, ""), 0);
}

TEST(CommandOfLine, EmptyTableFindsNothing) { EXPECT_EQ(commandOfLine(CommandTable{}, "GIVE\r\n"), 0); }

}  // namespace
}  // namespace ms
