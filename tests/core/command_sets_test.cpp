// The shipped command sets (build/bin/data2 and data3), read the way the editor reads them, held
// against the real scripts under the fixtures folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands/command_signature.h"
#include "commands/command_source.h"
#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "common/gbk_text.h"
#include "script/script_converter.h"

using namespace ms;

namespace {

// Pairs the engine number given to CommandTable::load with the name of the TSV source that set was
// built from.
struct EngineSet {
    int engine;
    const char* source;  // under data/commands
};
const EngineSet kEngines[] = {{2, "blue.tsv"}, {3, "sky.tsv"}};

// Loads the built command set for one engine from the binary folder.
CommandTable shippedTable(int engine) {
    CommandTable table;
    table.load(MIRSCRIPT_BIN_DIR, engine);
    return table;
}

// Collects the .txt files at any depth under the fixtures folder, in the order the directory walk
// yields them.
std::vector<std::string> fixtureScripts() {
    std::vector<std::string> out;
    std::error_code ec;  // no fixtures: no scripts, and the tests that need them skip
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MIRSCRIPT_FIXTURES, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            out.push_back(entry.path().string());
    return out;
}

// substr stops at the text's end, so a text shorter than head simply compares unequal.
bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Trims spaces, tabs and full-width spaces (GBK A1 A1) at both ends.
std::string_view trimLine(std::string_view s) {
    // The front loop strips ASCII blanks and full-width pairs in any mix and order. At the back
    // only spaces, tabs and \r are cut, which drops the \r of a CRLF line.
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        else if (startsWith(s, "\xA1\xA1")) s.remove_prefix(2);
        else break;
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// First words of the command lines of one script: lines inside #IF, #ACT and #ELSEACT sections
// (and #OR condition groups), comments left out, an "H." or "M." prefix set aside, upper-cased.
std::vector<std::string> commandWords(const std::string& bytes) {
    std::vector<std::string> words;
    bool inside = false;
    size_t pos = 0;
    // The condition pos <= size lets the text after the last \n be read even when it is empty; pos
    // then moves past size and the loop ends.
    while (pos <= bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos) lf = bytes.size();
        std::string line = toUpperAscii(trimLine(std::string_view(bytes).substr(pos, lf - pos)));
        pos = lf + 1;
        if (line.empty()) continue;
        // Lines are upper-cased first, so these markers match in any case. A label or a #SAY or
        // #ELSESAY line stops collection, and #IF, #ACT, #ELSEACT or a bare #OR starts it. Lines
        // starting with ; are left out.
        if (startsWith(line, "[@") || startsWith(line, "#SAY") || startsWith(line, "#ELSESAY")) {
            inside = false;
        } else if (startsWith(line, "#IF") || startsWith(line, "#ACT") || startsWith(line, "#ELSEACT") ||
                   line == "#OR") {
            inside = true;
        } else if (inside && line[0] != ';') {
            // The word runs to the first space or tab, or to the end of the line when there is
            // neither.
            std::string word = line.substr(0, line.find_first_of(" \t"));
            if (startsWith(word, "H.") || startsWith(word, "M.")) word.erase(0, 2);
            words.push_back(word);
        }
    }
    return words;
}

}  // namespace

std::set<std::string> keywordsOf(const CommandTable& table) {
    std::set<std::string> keywords;
    for (const CommandRecord& r : table.records()) keywords.insert(r.keyword);
    return keywords;
}

// Every record must fill all four text fields and use only A to Z in its initials. Keyword and
// Chinese name must already be upper-case, free of spaces, tabs and full-width blanks, and unique.
// The last loop also forbids any Chinese name that equals a keyword, so a word names at most one
// record whichever way it is spelled.
TEST(CommandSets, ShippedFilesLoadWithWellFormedUniqueRecords) {
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        CommandTable table = shippedTable(e.engine);
        EXPECT_GE(table.count(), 1200);
        std::set<std::string> keywords, names;
        for (int i = 1; i <= table.count(); ++i) {
            const CommandRecord& r = table.record(i);
            SCOPED_TRACE(r.keyword);
            EXPECT_FALSE(r.initials.empty() || r.keyword.empty() || r.chineseName.empty() ||
                         r.explanation.empty());
            for (char c : r.initials) EXPECT_TRUE(c >= 'A' && c <= 'Z');
            for (const GbkText* text : {&r.keyword, &r.chineseName}) {
                EXPECT_EQ(toUpperAscii(*text), *text);
                EXPECT_EQ(text->find_first_of(" \t"), std::string::npos);
                // findText gives -1 when the text is absent.
                EXPECT_EQ(findText(*text, "\xA1\xA1"), -1);
            }
            EXPECT_TRUE(keywords.insert(r.keyword).second) << "duplicate keyword";
            EXPECT_TRUE(names.insert(r.chineseName).second) << "duplicate name";
        }
        for (const std::string& name : names) EXPECT_EQ(keywords.count(name), 0u) << name;
    }
}

// The shipped binary table must match the TSV it was built from, row for row in the same order, in
// keyword, explanation, kind and signature. A command of kind "both" counts once as a condition
// and once as an action.
TEST(CommandSets, ShippedFilesMatchTheirSources) {
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        std::string text = readFileOrEmpty(std::string(MIRSCRIPT_SOURCE_DIR) + "/data/commands/" + e.source);
        CommandSourceResult source = readCommandSource(text);
        ASSERT_TRUE(source.ok) << source.error;
        CommandTable table = shippedTable(e.engine);
        ASSERT_EQ(table.count(), static_cast<int>(source.rows.size()));
        int conditions = 0, actions = 0;
        for (int i = 1; i <= table.count(); ++i) {
            const CommandSourceRow& row = source.rows[static_cast<size_t>(i - 1)];
            EXPECT_EQ(table.record(i).keyword, row.record.keyword);
            EXPECT_EQ(table.record(i).explanation, row.record.explanation);
            EXPECT_EQ(table.record(i).kind, row.kind);
            EXPECT_EQ(table.record(i).signature, row.record.signature);
            conditions += row.kind == "condition" || row.kind == "both";
            actions += row.kind == "action" || row.kind == "both";
        }
        EXPECT_GT(conditions, 100);
        EXPECT_GT(actions, 200);
    }
}

// parseSignature must accept every record's signature without error. Only signatures it marks
// known are checked further: the maximum must be unbounded or at least the minimum, and every
// parameter must have a name. Writing known * 100 >= count * 75 keeps the 75% threshold in
// integers; for example, 1200 records need 900 known.
TEST(CommandSets, EveryRecordHasAKindAndMostAReadableSignature) {
    std::set<std::string> keywordsByEngine[2];
    for (size_t k = 0; k < 2; ++k) {
        const EngineSet& e = kEngines[k];
        SCOPED_TRACE(e.source);
        CommandTable table = shippedTable(e.engine);
        int known = 0;
        for (const CommandRecord& r : table.records()) {
            SCOPED_TRACE(r.keyword);
            keywordsByEngine[k].insert(r.keyword);
            EXPECT_TRUE(r.kind == "condition" || r.kind == "action" || r.kind == "both") << r.kind;
            std::string error;
            CommandSignature sig = parseSignature(r.signature, &error);
            EXPECT_TRUE(error.empty()) << error;
            if (!sig.known) continue;
            ++known;
            EXPECT_TRUE(sig.maxCount == kUnboundedCount || sig.maxCount >= sig.minCount);
            for (const CommandParameter& p : sig.parameters) EXPECT_FALSE(p.name.empty());
        }
        // A handful of catalog commands come without any parameter list; they stay unknown, not guessed.
        EXPECT_GE(known * 100, table.count() * 75) << known << " of " << table.count();
    }
    // The families differ: each has commands the other lacks.
    auto onlyIn = [](const std::set<std::string>& a, const std::set<std::string>& b) {
        // Counts the keywords of a that b lacks; each family must have more than 20 of its own.
        size_t n = 0;
        for (const std::string& k : a) n += b.count(k) == 0;
        return n;
    };
    EXPECT_GT(onlyIn(keywordsByEngine[0], keywordsByEngine[1]), 20u);
    EXPECT_GT(onlyIn(keywordsByEngine[1], keywordsByEngine[0]), 20u);
}

TEST(CommandSets, UsageCountsKeepTheirCommandsAcrossTheGrowth) {
    // Usage files count by record position: a file written against the 817-record sets must still
    // credit every count to the same command, and the appended records start at zero.
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        std::string stem = std::string(e.source).substr(0, std::string(e.source).find('.'));
        std::string list =
            readFileOrEmpty(std::string(MIRSCRIPT_TEST_DATA) + "/commands-817-" + stem + ".txt");
        std::vector<std::string> before;
        // Lines are split on \n. A trailing newline adds no empty entry because the loop stops at
        // the end, so the file must hold exactly 817 names.
        for (size_t pos = 0; pos < list.size();) {
            size_t lf = list.find('\n', pos);
            if (lf == std::string::npos) lf = list.size();
            before.push_back(list.substr(pos, lf - pos));
            pos = lf + 1;
        }
        ASSERT_EQ(before.size(), 817u);
        CommandTable old;
        for (size_t i = 0; i < before.size(); ++i) {
            CommandRecord r;
            r.initials = "A";
            r.keyword = before[i];
            // Each old record gets a different count, 1, 38, 75 and so on, so any shift in
            // position would pair a keyword with the wrong count.
            r.usageCount = static_cast<int32_t>(i * 37 + 1);
            old.records().push_back(r);
        }
        std::string data = readFileOrEmpty(commandDataPath(MIRSCRIPT_BIN_DIR, e.engine));
        CommandTable now;
        // The current data is loaded with the old table's usage bytes. The first 817 records must
        // keep both keyword and count, and every record after them starts at 0.
        now.loadFromBytes(data, old.usageBytes());
        ASSERT_GT(now.count(), 817);
        for (int i = 1; i <= 817; ++i) {
            EXPECT_EQ(now.record(i).keyword, before[static_cast<size_t>(i - 1)]) << i;
            EXPECT_EQ(now.record(i).usageCount, old.record(i).usageCount) << i;
        }
        for (int i = 818; i <= now.count(); ++i) EXPECT_EQ(now.record(i).usageCount, 0) << i;
    }
}

TEST(CommandSets, CoverTheCommandLinesOfRealScripts) {
    std::vector<std::string> scripts = fixtureScripts();
    if (scripts.empty()) GTEST_SKIP() << "real fixtures not present";
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        const std::set<std::string> keywords = keywordsOf(shippedTable(e.engine));
        size_t lines = 0, known = 0;
        for (const std::string& path : scripts)
            for (const std::string& word : commandWords(readFileOrEmpty(path))) {
                ++lines;
                // Words are counted at every occurrence, so a common command weighs more. At least
                // 98% of more than 1000 command lines must name a keyword of each engine's set.
                known += keywords.count(word);
            }
        ASSERT_GT(lines, 1000u);
        EXPECT_GE(static_cast<double>(known) / static_cast<double>(lines), 0.98) << known << " of " << lines;
    }
}

TEST(CommandSets, KeywordToNameAndBackGivesTheKeyword) {
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        CommandTable table = shippedTable(e.engine);
        auto byKeyword = [&](const std::string& word) -> const CommandRecord* {
            for (const CommandRecord& r : table.records())
                if (r.keyword == word) return &r;
            return nullptr;
        };
        auto byName = [&](const std::string& name) -> const CommandRecord* {
            for (const CommandRecord& r : table.records())
                if (r.chineseName == name) return &r;
            return nullptr;
        };
        // For each script word that is a keyword, looking up its record's Chinese name must lead
        // back to a record with that same keyword, so turning a script into Chinese and back
        // cannot swap one command for another.
        size_t checked = 0;
        for (const std::string& path : fixtureScripts())
            for (const std::string& word : commandWords(readFileOrEmpty(path)))
                if (const CommandRecord* r = byKeyword(word)) {
                    const CommandRecord* back = byName(r->chineseName);
                    ASSERT_NE(back, nullptr);
                    EXPECT_EQ(back->keyword, word);
                    ++checked;
                }
        EXPECT_GT(checked, 1000u);
    }
}

// The line ends of a text, in order, as the editor reads them.
std::string lineEnds(std::string_view text) {
    // Each line end becomes one letter: n for LF, w for CRLF (taken as a pair by skipping the LF),
    // and r for a lone CR. For example, "a\r\nb\rc\n" gives "wrn".
    std::string ends;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ends += 'n';
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ends += 'w', ++i;
        else if (text[i] == '\r') ends += 'r';
    }
    return ends;
}

TEST(CommandSets, ScriptsComeBackFromChineseWithOnlyTheirCommandWordsRespelled) {
    if (fixtureScripts().empty()) GTEST_SKIP() << "real fixtures not present";
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        ScriptConverter converter(shippedTable(e.engine));
        auto convert = [&](const std::string& text, ConvertDirection d, size_t* converted = nullptr) {
            // The line count comes from countEditorLines, so the converter sees the same line
            // split the test compares.
            return converter.convertCommands(text, countEditorLines(text), d, {}, converted);
        };
        size_t convertedTotal = 0, wholeFiles = 0;
        const std::vector<std::string> scripts = fixtureScripts();
        for (const std::string& path : scripts) {
            SCOPED_TRACE(path);
            const std::string text = readFileOrEmpty(path);
            size_t converted = 0;
            const GbkText chinese = convert(text, ConvertDirection::ToChinese, &converted);
            const GbkText back = convert(chinese, ConvertDirection::ToEnglish);
            // Every line keeps its line end, and only the case of command words may differ from
            // the script made English once: they come back as the table spells them.
            EXPECT_EQ(lineEnds(chinese), lineEnds(text));
            // The English text is compared upper-cased because converting back writes each command
            // word as the table spells it.
            EXPECT_EQ(toUpperAscii(back), toUpperAscii(convert(text, ConvertDirection::ToEnglish)));
            // Spelled as the table spells them, a script comes back byte for byte.
            EXPECT_EQ(convert(convert(back, ConvertDirection::ToChinese), ConvertDirection::ToEnglish), back);
            if (back == text) ++wholeFiles;
            // tidy must likewise keep every line end as it was.
            EXPECT_EQ(lineEnds(ScriptConverter::tidy(text, countEditorLines(text)).text), lineEnds(text));
            convertedTotal += converted;
        }
        // The count from each first conversion is summed, so the test fails if almost nothing was
        // converted.
        EXPECT_GT(convertedTotal, 1000u);  // the round trip is not vacuous
        EXPECT_GT(wholeFiles, 0u);
    }
}

TEST(CommandSets, HoldEveryKeywordOfTheReferenceInventory) {
    std::string inventory =
        readFileOrEmpty(std::string(MIRSCRIPT_FIXTURES) + "/../../reference/mir2-commands.tsv");
    if (inventory.empty()) GTEST_SKIP() << "reference inventory not present";
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        const std::set<std::string> keywords = keywordsOf(shippedTable(e.engine));
        // Starting after the first newline skips the header line. Each data line has its keyword
        // before its first tab, and empty lines, where pos equals end, are passed over.
        size_t pos = inventory.find('\n') + 1;  // past the header
        while (pos < inventory.size()) {
            size_t end = inventory.find('\n', pos);
            if (end == std::string::npos) end = inventory.size();
            std::string keyword = inventory.substr(pos, inventory.find('\t', pos) - pos);
            if (!keyword.empty() && pos < end) EXPECT_EQ(keywords.count(keyword), 1u) << keyword;
            pos = end + 1;
        }
    }
}

TEST(CommandSets, ExportedSetsRebuildToTheSameFile) {
    for (const EngineSet& e : kEngines) {
        SCOPED_TRACE(e.source);
        std::string file = readFileOrEmpty(commandDataPath(MIRSCRIPT_BIN_DIR, e.engine));
        // The shipped file is decrypted with the default password and inflated to its text. That
        // text is parsed, written out as TSV source and read back, and repacking the result must
        // give the file byte for byte. lossy must go from its starting -1 to 0, showing that the
        // writer dropped nothing.
        std::string text = unpackCompressed(decryptBlock(file, kDefaultCommandPassword));
        ASSERT_FALSE(text.empty());
        int lossy = -1;
        CommandSourceResult again =
            readCommandSource(writeCommandSource(parseCommandSourceText(text), &lossy));
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(lossy, 0);
        EXPECT_EQ(encryptBlock(packCompressed(formatCommandSourceText(again.rows)), kDefaultCommandPassword),
                  file);
    }
}
