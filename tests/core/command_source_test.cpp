/*
 * Tests the conversion between the UTF-8, tab-separated command source table and the GBK data text
 * the editor loads. readCommandSource checks every row and reports the first bad line.
 * formatCommandSourceText joins fields with &! and ends each record with !%&,
 * parseCommandSourceText reads that text back, and writeCommandSource exports rows to a table
 * again while counting lossy fields. Some tests pack and encrypt the data text for
 * CommandTable::loadFromBytes, to show that the editor's loader keeps its four fields and carries
 * kind and signature as the fifth and sixth.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/command_source.h"
#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"

using namespace ms;

namespace {
// The five column names a source table must begin with; the signature test appends a sixth column,
// signature.
const std::string kHeader = "initials\tkeyword\tchineseName\texplanation\tkind\n";
// "检测等级" and "给物品" in UTF-8 (the source table's encoding) and in GBK (the data file's).
const std::string kLevelUtf8 = "\xe6\xa3\x80\xe6\xb5\x8b\xe7\xad\x89\xe7\xba\xa7";
// The GBK bytes that readCommandSource must produce from kLevelUtf8.
const std::string kLevelGbk = "\xbc\xec\xb2\xe2\xb5\xc8\xbc\xb6";
const std::string kGiveUtf8 = "\xe7\xbb\x99\xe7\x89\xa9\xe5\x93\x81";
const std::string kGoodRow = "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\tcondition\n";
}  // namespace

TEST(CommandSource, RefusesBadRowsWithTheirLine) {
    // line is the 1-based source line the error must name.
    struct Case {
        const char* name;
        std::string table;
        int line;
        const char* reason;  // part of the message
    } cases[] = {
        {"no header", kGoodRow, 1, "header"},
        {"empty table", "", 1, "header"},
        {"header only", kHeader, 2, "no command rows"},
        {"three fields", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\n", 2,
         "missing field: explanation"},
        {"one field", kHeader + "JCDJ\n", 2, "missing field: keyword"},
        {"seven fields", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\taction\t-\tx\n", 2,
         "more than six"},
        {"signature without type", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\tcondition\tlevel\n",
         2, "signature: a parameter must read name:type"},
        {"signature with unknown type", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\t\tn:integer\n",
         2, "unknown parameter type"},
        {"signature field separator", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\t\ta&!b:text\n", 2,
         "signature holds the field separator"},
        {"empty initials", kHeader + "\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\n", 2, "initials is empty"},
        {"empty keyword", kHeader + "JCDJ\t\t" + kLevelUtf8 + "\tp\n", 2, "keyword is empty"},
        {"empty name", kHeader + "JCDJ\tCHECKLEVELEX\t\tp\n", 2, "chineseName is empty"},
        {"digit in initials", kHeader + "JC2J\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\n", 2, "initials hold"},
        {"chinese initials", kHeader + kLevelUtf8 + "\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\n", 2,
         "initials hold"},
        {"space in keyword", kHeader + "JCDJ\tCHECK LEVEL\t" + kLevelUtf8 + "\tp\n", 2,
         "keyword holds a space"},
        {"full-width space in name", kHeader + "JCDJ\tCHECKLEVELEX\t\xe6\xa3\x80\xe3\x80\x80\tp\n", 2,
         "chineseName holds a space"},
        {"escaped tab in name", kHeader + "JCDJ\tCHECKLEVELEX\tA\\tB\tp\n", 2, "chineseName holds a tab"},
        {"lower case keyword", kHeader + "JCDJ\tCheckLevelEx\t" + kLevelUtf8 + "\tp\n", 2, "lower-case"},
        {"lower case in name", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "x\tp\n", 2, "lower-case"},
        {"no gbk form", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\t\xf0\x9f\x98\x80\n", 2,
         "explanation holds a character with no GBK form"},
        {"invalid utf-8", kHeader + "JCDJ\tCHECKLEVELEX\t\xff\tp\n", 2, "no GBK form"},
        {"duplicate keyword", kHeader + kGoodRow + "GWP\tCHECKLEVELEX\t" + kGiveUtf8 + "\tp\n", 3,
         "duplicate keyword CHECKLEVELEX (first on line 2)"},
        {"duplicate name", kHeader + kGoodRow + "JCDJ\tGIVE\t" + kLevelUtf8 + "\tp\n", 3,
         "duplicate chineseName"},
        {"name equal to a keyword", kHeader + kGoodRow + "GWP\tGIVE\tCHECKLEVELEX\tp\n", 3,
         "is the keyword of"},
        {"field separator", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\ta&!b\n", 2, "field separator"},
        {"record separator", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\ta!%&b\n", 2,
         "record separator"},
        {"trailing ampersand", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tR&\n", 2,
         "ends with \"&\""},
        {"trailing bang percent", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\t50!%\n", 2,
         "ends with \"!%\""},
        {"unknown kind", kHeader + "JCDJ\tCHECKLEVELEX\t" + kLevelUtf8 + "\tp\tcommand\n", 2, "kind must be"},
        {"bad row after comments", kHeader + "# note\n\n" + kGoodRow + "GWP\tGIVE\n", 5, "missing field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandSourceResult r = readCommandSource(c.table);
        // A rejected table gives no rows at all, not even the rows read before the bad one.
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_EQ(r.errorLine, c.line);
        // Every message carries the "line N: " prefix as well as its reason.
        EXPECT_NE(r.error.find("line " + std::to_string(c.line) + ": "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(CommandSource, ReadsRowsIntoGbkWithEscapes) {
    // The table starts with a UTF-8 byte order mark and mixes CRLF and LF line ends. The GIVE
    // explanation holds escapes. The GOTO row ends after an empty explanation, with no kind.
    std::string table = "\xef\xbb\xbf" + kHeader + kGoodRow + "GWP\tGIVE\t" + kGiveUtf8 +
                        "\ta\\nb\\tc\\\\n \\@ \\x41\r\n" + "GB\tGOTO\t\xe8\xb7\xb3\xe8\xbd\xac\t\n";
    CommandSourceResult r = readCommandSource(table);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 3u);
    // chineseName is converted from UTF-8 into GBK.
    EXPECT_EQ(r.rows[0].record.chineseName, kLevelGbk);
    EXPECT_EQ(r.rows[0].kind, "condition");
    EXPECT_EQ(r.rows[0].line, 2);
    EXPECT_EQ(r.rows[1].record.explanation, "a\r\nb\tc\\n \\@ A");
    // A row with no kind column gets an empty kind.
    EXPECT_EQ(r.rows[1].kind, "");
    EXPECT_EQ(r.rows[2].record.explanation, "");  // a command without parameters
}

TEST(CommandSource, KindRidesAfterTheFourthFieldWhereTheEditorIgnoresIt) {
    // The GIVE row ends in a tab, which gives it an empty explanation.
    CommandSourceResult r = readCommandSource(kHeader + kGoodRow + "GWP\tGIVE\t" + kGiveUtf8 + "\t\n");
    ASSERT_TRUE(r.ok) << r.error;
    std::string text = formatCommandSourceText(r.rows);
    // A row without kind writes only four fields, and the last record also ends with !%&. GIVE's
    // empty explanation leaves a bare &! before the record separator.
    EXPECT_EQ(text, "JCDJ&!CHECKLEVELEX&!" + kLevelGbk +
                        "&!p&!condition!%&GWP&!GIVE&!\xb8\xf8\xce\xef\xc6\xb7&!!%&");

    CommandTable table;
    // loadFromBytes takes the block a data file holds, which is compressed and then encrypted with
    // the default password, plus an empty usage file.
    table.loadFromBytes(encryptBlock(packCompressed(text), kDefaultCommandPassword), {});
    ASSERT_EQ(table.count(), 2);
    // Records are numbered from 1, and the kind field does not spill into explanation.
    EXPECT_EQ(table.record(1).explanation, "p");
    EXPECT_EQ(table.record(2).keyword, "GIVE");

    std::vector<CommandSourceRow> back = parseCommandSourceText(text);
    ASSERT_EQ(back.size(), 2u);
    // Parsing the data text again recovers the kind that the loader skips.
    EXPECT_EQ(back[0].kind, "condition");
    EXPECT_EQ(back[1].record.explanation, "");
}

TEST(CommandSource, SignatureRidesAsASixthFieldAndRoundTrips) {
    // 等级:number in UTF-8; the source may space it loosely, the data file holds the normal form.
    const std::string levelParam = "\xe7\xad\x89\xe7\xba\xa7:number";
    // The GBK form that the loosely spaced UTF-8 parameter must become in the data text.
    const std::string levelParamGbk = "\xb5\xc8\xbc\xb6:number";
    CommandSourceResult r =
        readCommandSource(kHeader.substr(0, kHeader.size() - 1) + "\tsignature\n" + "JCDJ\tCHECKLEVELEX\t" +
                          kLevelUtf8 + "\tp\tcondition\t  " + levelParam + "  [x:number]\n" + "GWP\tGIVE\t" +
                          kGiveUtf8 + "\t\t\t-\n" + "TC\tCLOSE\tT\tq\n");
    ASSERT_TRUE(r.ok) << r.error;
    std::string text = formatCommandSourceText(r.rows);
    // The signature is trimmed and its parameters are joined by single spaces. When a row has a
    // signature but no kind, an empty kind field is still written so the signature stays sixth.
    // TC, which has neither, writes four fields.
    EXPECT_EQ(text, "JCDJ&!CHECKLEVELEX&!" + kLevelGbk + "&!p&!condition&!" + levelParamGbk +
                        " [x:number]!%&GWP&!GIVE&!\xb8\xf8\xce\xef\xc6\xb7&!&!&!-!%&TC&!CLOSE&!T&!q!%&");

    // The editor's loader keeps the four fields it always read and carries kind and signature.
    CommandTable table;
    table.loadFromBytes(encryptBlock(packCompressed(text), kDefaultCommandPassword), {});
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.record(1).explanation, "p");
    EXPECT_EQ(table.record(1).kind, "condition");
    EXPECT_EQ(table.record(1).signature, levelParamGbk + " [x:number]");
    EXPECT_EQ(table.record(2).explanation, "");
    EXPECT_EQ(table.record(2).kind, "");
    // A "-" signature is stored as written, while TC, which has no sixth column, gets an empty
    // signature.
    EXPECT_EQ(table.record(2).signature, "-");
    EXPECT_EQ(table.record(3).signature, "");

    // export-data's path: data text -> source table -> data text again, byte for byte.
    int lossy = -1;
    // lossy starts at -1, so expecting 0 also proves that the call writes it.
    std::string exported = writeCommandSource(parseCommandSourceText(text), &lossy);
    EXPECT_EQ(lossy, 0);
    CommandSourceResult again = readCommandSource(exported);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.rows[0].record.signature, table.record(1).signature);
    // The data text must come back unchanged, byte for byte.
    EXPECT_EQ(formatCommandSourceText(again.rows), text);
}

TEST(CommandSource, ExportReadsBackToTheSameDataText) {
    // Fields a foreign data file may hold: line breaks of every kind, tabs, backslashes, control bytes.
    std::string text = "JCDJ&!CHECKLEVELEX&!" + kLevelGbk + "&!a\r\nb\nc\rd\te\\n\\\x01" + "&!condition!%&" +
                       "GWP&!GIVE&!\xb8\xf8\xce\xef\xc6\xb7&!!%&";
    std::vector<CommandSourceRow> rows = parseCommandSourceText(text);
    int lossy = -1;
    // The exported table must carry CR, LF, lone CR, tab, backslash and the 0x01 byte so that
    // reading it back restores each one exactly.
    std::string table = writeCommandSource(rows, &lossy);
    EXPECT_EQ(lossy, 0);
    // The export begins with kCommandSourceHeader.
    EXPECT_EQ(table.substr(0, kCommandSourceHeader.size()), kCommandSourceHeader);
    CommandSourceResult again = readCommandSource(table);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(formatCommandSourceText(again.rows), text);
}

TEST(CommandSource, DataTextStopsWhereTheEditorStops) {
    int unreadable = 0;
    // Two record separators in a row leave an empty record, and reading stops there as it does in
    // the editor's loader. A is kept, while the empty record and the B record after it make up the
    // 2 unreadable ones.
    std::vector<CommandSourceRow> rows = parseCommandSourceText("A&!K&!N&!E!%&!%&B&!L&!M&!F!%&", &unreadable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(unreadable, 2);
}
