// Real scripts converted both ways and tidied, compared byte for byte with reviewed outputs.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"
#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"
#include "script/script_converter.h"

namespace ms {
namespace {

// Every golden name reads its input and its four reviewed outputs from this folder: name.txt, then
// name.chinese.txt, .english.txt, .tidy.txt and .labels.txt.
const std::string kDir = std::string(MIRSCRIPT_TEST_DATA) + "/script/";

// commands.tsv: one "KEYWORD TAB Chinese name" per line, UTF-8.
CommandTable goldenTable() {
    CommandTable table;
    // The whole file is read at once and cut at each LF; whatever it holds, the test asks for at
    // least ten records before it compares anything.
    std::string tsv = readFileOrEmpty(kDir + "commands.tsv");
    size_t start = 0;
    while (start < tsv.size()) {
        size_t end = tsv.find('\n', start);
        // A last line with no LF after it is still taken, up to the end of the file.
        if (end == std::string::npos) end = tsv.size();
        std::string line = tsv.substr(start, end - start);
        start = end + 1;
        size_t tab = line.find('\t');
        // Lines without a tab, blank ones among them, add no record.
        if (tab == std::string::npos) continue;
        // The line is split at the first tab only, so later tabs stay in the second field; both
        // fields go from UTF-8 to GBK, and the rest of the record is left empty or zero.
        table.records().push_back({"", toGbk(line.substr(0, tab)), toGbk(line.substr(tab + 1)), "", 0});
    }
    return table;
}

std::string labelsText(const std::vector<ScriptLabel>& labels) {
    std::string out;
    for (const ScriptLabel& l : labels) {
        std::string shown = toUtf8(l.label);
        for (size_t p; (p = shown.find('\r')) != std::string::npos;) shown.replace(p, 1, "\\r");
        out += std::to_string(l.line) + "\t" + shown + "\n";
    }
    return out;
}

class Golden : public testing::TestWithParam<const char*> {};

TEST_P(Golden, ConvertsBothWaysAndTidies) {
    const std::string name = GetParam();
    const std::string original = readFileOrEmpty(kDir + name + ".txt");
    ASSERT_FALSE(original.empty());
    const CommandTable table = goldenTable();
    ASSERT_GE(table.count(), 10);
    const ScriptConverter converter(table);

    std::string chinese =
        converter.convertCommands(original, countEditorLines(original), ConvertDirection::ToChinese);
    EXPECT_EQ(chinese, readFileOrEmpty(kDir + name + ".chinese.txt"));
    std::string english =
        converter.convertCommands(chinese, countEditorLines(chinese), ConvertDirection::ToEnglish);
    EXPECT_EQ(english, readFileOrEmpty(kDir + name + ".english.txt"));
    TidyResult tidied = ScriptConverter::tidy(original, countEditorLines(original));
    EXPECT_EQ(tidied.text, readFileOrEmpty(kDir + name + ".tidy.txt"));
    EXPECT_EQ(labelsText(tidied.labels), readFileOrEmpty(kDir + name + ".labels.txt"));

    // The round trip gives back the original made English once, but for the case of the command
    // words, which come back as the table spells them.
    std::string once =
        converter.convertCommands(original, countEditorLines(original), ConvertDirection::ToEnglish);
    // Upper-casing ASCII on both sides lets the table's spelling of a command word differ from the
    // spelling in the source.
    EXPECT_EQ(toUpperAscii(english), toUpperAscii(once));
}

INSTANTIATE_TEST_SUITE_P(ScriptConverter, Golden,
                         testing::Values("repairer-d2008", "thunder-dungeon", "recharge-3"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // thunder-dungeon is shown as thunder_dungeon.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace ms
