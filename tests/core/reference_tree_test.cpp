// The reference tables of the command tree: the reader's refusals and engine filter, and the
// shipped tables for both sets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/reference_tree.h"
#include "common/file_io.h"

using namespace ms;

namespace {
const std::string kHeader = "name\tinsert\texplanation\tengines\n";
}

TEST(ReferenceTable, RefusesBadTablesWithTheirLine) {
    struct Case {
        const char* name;
        std::string table;
        const char* reason;
    } cases[] = {
        {"empty", "", "line 1: expected the header"},
        {"comments only", "# x\n\n", "line 3: expected the header"},
        {"wrong header", "name\tinsert\n", "line 1: expected the header"},
        {"three fields", kHeader + "a\tb\tc\n", "line 2: a row needs exactly four fields"},
        {"five fields", kHeader + "a\tb\tc\t\tx\n", "line 2: a row needs exactly four fields"},
        {"empty name", kHeader + "\tb\tc\t\n", "line 2: name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_TRUE(readReferenceTable(c.table, 2, &error).empty());
        // Only a substring is compared, so the message may carry more text around the line and
        // reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The table opens with a UTF-8 signature and a CR LF comment line, and both are skipped. An empty
// engines field keeps a row for every engine, so engine 9 gets only "all". A listed engine matches
// by name after padding is trimmed: " sky " serves engine 3. A comma list such as "sky,blue"
// serves both engines. A "\n" escape in the text becomes CR LF.
TEST(ReferenceTable, KeepsTheRowsOfTheEngineWithEscapesResolved) {
    const std::string table = "\xef\xbb\xbf# note\r\n" + kHeader +
                              "all\t[@a]\\n#ACT\\nCLOSE\tline one\\nline two\t\r\n" +
                              "blue only\t1\tb\tblue\n" + "sky only\t2\ts\t sky \n" +
                              "both\t3\tx\tsky,blue\n" + "neither\t4\tx\tred\n";
    struct Case {
        int engine;
        std::vector<std::string> names;
    } cases[] = {{2, {"all", "blue only", "both"}}, {3, {"all", "sky only", "both"}}, {9, {"all"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // The error starts as "x", so a successful read must be seen to clear it.
        std::string error = "x";
        std::vector<ReferenceEntry> entries = readReferenceTable(table, c.engine, &error);
        EXPECT_EQ(error, "");
        std::vector<std::string> names;
        for (const ReferenceEntry& e : entries) names.push_back(e.name);
        EXPECT_EQ(names, c.names);
        // This is fatal, so entries[0] below is never read from an empty result.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].insert, "[@a]\r\n#ACT\r\nCLOSE");
        EXPECT_EQ(entries[0].explanation, "line one\r\nline two");
    }
}

TEST(ReferenceTable, ShippedTablesFillAllFourTreesForBothSets) {
    // This file comes from the source tree. When it cannot be read, only the cross-check at the
    // end is skipped.
    const std::string variables =
        readFileOrEmpty(std::string(MIRSCRIPT_SOURCE_DIR) + "/../shared/reference/mir2-variables.tsv");
    for (int engine : {2, 3}) {
        SCOPED_TRACE(engine);
        ReferenceTrees trees = loadReferenceTrees(MIRSCRIPT_BIN_DIR, engine);
        EXPECT_EQ(trees[0].size(), 5u);    // the five templates
        EXPECT_GE(trees[1].size(), 13u);   // slots 0-12 and the later ones
        EXPECT_EQ(trees[2].size(), 20u);   // attribute numbers 1-20
        EXPECT_GE(trees[3].size(), 150u);  // the <$...> variables
        for (const ReferenceTrees::value_type& tree : trees)
            for (const ReferenceEntry& e : tree) {
                SCOPED_TRACE(e.name);
                EXPECT_FALSE(e.insert.empty());
                EXPECT_FALSE(e.explanation.empty());
            }
        // Slot entries must come in order: entry i inserts the text of i, for example entry 3
        // inserts "3".
        for (size_t i = 0; i < trees[1].size(); ++i) EXPECT_EQ(trees[1][i].insert, std::to_string(i));
        for (const ReferenceEntry& t : trees[0]) {
            EXPECT_NE(t.insert.find("[@main]\r\n"), std::string::npos);
            // The first LF must come straight after the first CR. Only the first line end is
            // checked.
            EXPECT_EQ(t.insert.find('\n', 0) - 1, t.insert.find('\r'));  // CR LF line ends
        }
        std::set<std::string> constants;
        for (const ReferenceEntry& c : trees[3]) {
            EXPECT_EQ(c.insert.substr(0, 2), "<$");
            constants.insert(c.name);
        }
        if (variables.empty()) continue;
        // Reading starts after the first newline, which skips the header row.
        for (size_t pos = variables.find('\n') + 1; pos < variables.size();) {
            size_t end = variables.find('\n', pos);
            if (end == std::string::npos) end = variables.size();
            std::string name = variables.substr(pos, variables.find('\t', pos) - pos);
            // Empty lines, such as one after a final newline, give no name and are not checked.
            if (pos < end) {
                // Every variable the shipped list names must be among the names of tree 3.
                EXPECT_EQ(constants.count(name), 1u) << name;
            }
            pos = end + 1;
        }
    }
}
