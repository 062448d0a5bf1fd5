// The tree's check configuration, path patterns and baselines, and how a policy changes the
// problems passed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "script/check_policy.h"
#include "temp_dir.h"

namespace ms {
namespace {

// Parsing normalises what it reads. A severity of "off" moves the code into disabled instead of
// keeping it as a level, and extra command names are upper-cased, so "myCmd" becomes "MYCMD".
// Exclude patterns have their backslashes turned into forward slashes; the pattern is a
// single-quoted TOML literal, so those backslashes reach the parser unescaped.
TEST(CheckPolicy, ReadsEveryKey) {
    CheckPolicy p;
    std::string error;
    ASSERT_TRUE(parsePolicy(R"(engine = "sky"
disable = ["unused-label"]
warnings-as-errors = true
extra-commands = ["myCmd"]
exclude = ['Market_Def\old\**']
[severity]
unknown-command = "note"
not-gbk = "off"
)",
                            p, &error))
        << error;
    EXPECT_EQ(p.engine, "sky");
    EXPECT_EQ(p.disabled, (std::set<std::string, std::less<>>{"not-gbk", "unused-label"}));
    EXPECT_EQ(p.severity.at("unknown-command"), Severity::Note);
    EXPECT_TRUE(p.warningsAsErrors);
    EXPECT_EQ(p.extraCommands, std::vector<std::string>{"MYCMD"});
    EXPECT_EQ(p.exclude, std::vector<std::string>{"Market_Def/old/**"});
}

TEST(CheckPolicy, RefusesWhatItCannotUse) {
    struct Row {
        const char* name;
        const char* toml;
        const char* says;
    } rows[] = {
        {"not TOML", "disable = [", "TOML"},
        {"unknown code", "\n\ndisable = [\"no-such-code\"]", "no-such-code (第 3 行)"},
        {"unknown level", "[severity]\nunused-label = \"loud\"", "unused-label"},
        {"unknown code in severity", "[severity]\nbogus = \"note\"", "bogus"},
        {"wrong kind", "disable = \"unused-label\"", "disable"},
        {"wrong kind of flag", "warnings-as-errors = \"yes\"", "warnings-as-errors"},
        {"unknown key", "disabled = []", "disabled"},
    };
    for (const Row& row : rows) {
        CheckPolicy p;
        p.engine = "kept";
        std::string error;
        EXPECT_FALSE(parsePolicy(row.toml, p, &error)) << row.name;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.name << ": " << error;
        EXPECT_EQ(p.engine, "kept") << row.name;  // a refused file changes nothing
    }
}

// The starter text goes through the same parser and must leave every default in place: no disabled
// codes, no severity overrides and no promotion of warnings.
TEST(CheckPolicy, StarterFileParsesAndChangesNothing) {
    CheckPolicy p;
    std::string error;
    ASSERT_TRUE(parsePolicy(starterPolicyText(), p, &error)) << error;
    EXPECT_TRUE(p.disabled.empty());
    EXPECT_TRUE(p.severity.empty());
    EXPECT_FALSE(p.warningsAsErrors);
}

// The rows fix the order inside apply. A disabled code gives no severity at all. An override
// replaces the found level and can raise it (not-gbk goes from Note to Error) or lower it
// (undefined-label goes from Error to Warning). Warnings-as-errors then promotes any resulting
// Warning, including one made by an override, while a Note stays a Note.
TEST(CheckPolicy, DecidesEachProblemsSeverity) {
    CheckPolicy p;
    p.disabled = {"unused-label"};
    p.severity = {{"undefined-label", Severity::Warning}, {"not-gbk", Severity::Error}};
    struct Row {
        const char* code;
        Severity found;
        bool warningsAsErrors;
        std::optional<Severity> result;
    } rows[] = {
        {"unused-label", Severity::Note, false, std::nullopt},
        {"undefined-label", Severity::Error, false, Severity::Warning},
        {"undefined-label", Severity::Error, true, Severity::Error},
        {"not-gbk", Severity::Note, false, Severity::Error},
        {"unknown-command", Severity::Warning, false, Severity::Warning},
        {"unknown-command", Severity::Warning, true, Severity::Error},
        {"empty-condition", Severity::Error, true, Severity::Error},
        {"argument-count", Severity::Note, true, Severity::Note},
    };
    for (const Row& row : rows) {
        p.warningsAsErrors = row.warningsAsErrors;
        EXPECT_EQ(p.apply(row.code, row.found), row.result) << row.code << " " << row.warningsAsErrors;
    }
}

TEST(CheckPolicy, PathPatterns) {
    struct Row {
        const char* pattern;
        const char* path;
        bool matches;
    } rows[] = {
        {"Market_Def/old/**", "Market_Def/old/a.txt", true},
        {"Market_Def/old/**", "Market_Def/old/x/y/a.txt", true},
        {"Market_Def/old/**", "Market_Def/older/a.txt", false},
        {"market_def/*.txt", "Market_Def/a.TXT", true},
        {"Market_Def/*.txt", "Market_Def/sub/a.txt", false},
        {"**/QManage.txt", "QManage.txt", true},
        {"**/QManage.txt", "MapQuest_def/QManage.txt", true},
        {"a?.txt", "ab.txt", true},
        {"a?.txt", "a/.txt", false},
        {"", "", true},
        {"*", "", true},
        {"a", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pathMatches(row.pattern, row.path), row.matches) << row.pattern << " " << row.path;
}

// findPolicyFile looks in the given folder and then in its parent, returning the nearer
// mirscript.toml, or an empty string when none is found. The files are written empty because only
// their presence counts.
TEST(CheckPolicy, TheNearerFileWins) {
    test::TempDir dir;
    const std::string root = dir.path(), envir = root + "/Envir";
    std::filesystem::create_directories(envir);
    EXPECT_EQ(findPolicyFile(envir), "");
    ASSERT_TRUE(writeFileAtomic(root + "/mirscript.toml", ""));
    EXPECT_EQ(findPolicyFile(envir), root + "/mirscript.toml");
    ASSERT_TRUE(writeFileAtomic(envir + "/mirscript.toml", ""));
    EXPECT_EQ(findPolicyFile(envir), envir + "/mirscript.toml");
}

// Records what reaches it.
struct Kept : ProblemSink {
    // Each problem is kept as code@line, so a whole run can be compared as one vector in arrival
    // order.
    void add(const ProblemView& p) override {
        seen.push_back(std::string(p.code) + "@" + std::to_string(p.line));
    }
    std::vector<std::string> seen;
};

TEST(CheckPolicy, BaselineMatchesByFileCodeAndLineText) {
    const CheckPolicy policy;
    std::string file = "[@main]\n#ACT\ngoto @x\n";
    std::vector<Baseline::Entry> recorded;
    {
        Kept kept;
        // With no baseline and a recording vector, every problem passes and is also recorded. The
        // lambda captures file by reference, so the second sink reads the reassigned text.
        PolicySink sink(kept, policy, "a.txt", nullptr, &recorded, [&] { return file; });
        sink.add(ProblemView{"undefined-label", Severity::Error, 2, 5, 2, "m"});
        EXPECT_EQ(kept.seen, std::vector<std::string>{"undefined-label@2"});
    }
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, "goto @x");
    Baseline baseline;
    std::string error;
    ASSERT_TRUE(baseline.parse(Baseline::write(recorded), &error)) << error;

    // Lines were added above; the same problem moved, a second one like it is new.
    file = ";new\n;lines\n[@main]\n#ACT\n  goto @x\ngoto @x\n";
    Kept kept;
    PolicySink sink(kept, policy, "a.txt", &baseline, nullptr, [&] { return file; });
    sink.add(ProblemView{"undefined-label", Severity::Error, 4, 7, 2, "m"});
    sink.add(ProblemView{"undefined-label", Severity::Error, 5, 5, 2, "m"});
    sink.add(ProblemView{"unused-label", Severity::Note, 2, 0, 7, "m"});
    EXPECT_EQ(kept.seen, (std::vector<std::string>{"undefined-label@5", "unused-label@2"}));
    // Another file's problem with the same text is not in the baseline.
    Kept other;
    PolicySink otherSink(other, policy, "b.txt", &baseline, nullptr, [&] { return std::string("goto @x"); });
    otherSink.add(ProblemView{"undefined-label", Severity::Error, 0, 5, 2, "m"});
    EXPECT_EQ(other.seen.size(), 1u);
}

// Every refused input, from empty text to an entry lacking fields, must come with a nonempty error
// message.
TEST(CheckPolicy, BaselineRefusesOtherFiles) {
    for (const char* text :
         {"", "[]", "{\"problems\": 3}", "{\"problems\": [{\"file\": \"a\"}]}", "not json"}) {
        Baseline b;
        std::string error;
        EXPECT_FALSE(b.parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(CheckPolicy, LineTextsFollowTheEditorsLineEnds) {
    // The literal is split after the two \xa1 bytes because a hex escape swallows every hex digit
    // that follows, and d is a hex digit. The line ends are \r\n, \r, \n, \r and \r\n. That gives
    // lines a, "  b  " trimmed to b, c, d behind a full-width blank, an empty line, and finally e.
    LineTexts lines(std::string("a\r\n  b  \rc\n\xa1\xa1"
                                "d\r\r\ne"));
    const char* want[] = {"a", "b", "c", "d", "", "e"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines.line(i), want[i]) << i;
    // An index past the last line, or below zero, gives an empty string rather than failing.
    EXPECT_EQ(lines.line(6), "");
    EXPECT_EQ(lines.line(-1), "");
}

}  // namespace
}  // namespace ms
