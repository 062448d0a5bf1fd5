/*
 * Tests how engine profiles are read and chosen. A word table has one tab-separated row per
 * keyword and is parsed into a kind and argument bounds. The index profiles.tsv maps names and
 * aliases to an editor engine number and to marker files that reveal a server tree's family.
 * chooseProfile combines these in order: a configured name first, then the tree's marker files,
 * then the editor's engine number. Most tests build their tables in a TempDir; the rest read the
 * shipped ones under MIRSCRIPT_SOURCE_DIR/data/profiles.
 */
#include "script/engine_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace {

using ms::CommandKind;

// "gom" answers to the alias "blue" and to files matching GameOfMir*.exe. "wol" has no marker, and
// no word table is ever written for it, so it stands for a known name whose table is missing.
// "176" is told by Mir200/GameSvr.dll.
const char kIndex[] =
    "name\taliases\teditor_engine\tnegation\tlabel_parameters\tblocks\tautorun\tmarkers\tdescription\n"
    "gom\tblue\t2\tno\tno\tyes\tyes\tGameOfMir*.exe\tGOM\n"
    "wol\t\t0\tyes\tno\tyes\tyes\t\tWol\n"
    "176\topenmir2\t0\tno\tno\tyes\tyes\tMir200/GameSvr.dll\t1.76\n";

// The signature column sets the bounds. Each field counts once, but a bracketed one counts only
// toward the maximum. A trailing "..." leaves the maximum open (-1), "-" means no arguments (0,
// 0), and an empty column gives -1, -1. The keyword is upper-cased, as "sendmsg" shows.
TEST(EngineProfile, WordsWithTheirCounts) {
    struct Row {
        const char* line;
        const char* keyword;
        CommandKind kind;
        int min, max;
    } rows[] = {
        {"GIVE\taction\t物品名:item [数量:number]\tsrc", "GIVE", CommandKind::Action, 1, 2},
        {"sendmsg\taction\t类型:number 内容:text...\tsrc", "SENDMSG", CommandKind::Action, 2, -1},
        {"CHECK\tcondition\t-\tsrc", "CHECK", CommandKind::Condition, 0, 0},
        {"MOBPLACE\tboth\t\tcounts differ", "MOBPLACE", CommandKind::Both, -1, -1},
    };
    for (const Row& row : rows) {
        ms::EngineProfile p;
        std::string error;
        ASSERT_TRUE(
            ms::readProfileWords(std::string("keyword\tkind\tsignature\tsource\n") + row.line, p, &error))
            << row.line << ": " << error;
        ASSERT_EQ(p.words.size(), 1u);
        EXPECT_EQ(p.words[0].keyword, row.keyword);
        EXPECT_EQ(p.words[0].kind, row.kind) << row.line;
        EXPECT_EQ(p.words[0].minArgs, row.min) << row.line;
        EXPECT_EQ(p.words[0].maxArgs, row.max) << row.line;
    }
    for (const char* bad : {"GIVE\tverb\t-\tsrc", "GIVE", "GIVE\taction\t[a:text] b:text\tsrc"}) {
        ms::EngineProfile p;
        std::string error;
        EXPECT_FALSE(ms::readProfileWords(std::string("header\n") + bad + "\n", p, &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

// Lookups ignore case. The "!" form of a condition exists only when the profile has negation, and
// a bare "!" is never a word.
TEST(EngineProfile, NegationOnlyWhereTheEngineHasIt) {
    for (bool negation : {false, true}) {
        ms::EngineProfile p;
        p.negation = negation;
        p.words.push_back({"EQUAL", CommandKind::Condition, 1, 2});
        const ms::CommandCatalog c = p.catalog();
        EXPECT_NE(c.find("equal"), nullptr);
        EXPECT_EQ(c.find("!EQUAL") != nullptr, negation);
        EXPECT_EQ(c.find("!"), nullptr);
    }
}

TEST(EngineProfile, LoadsByNameOrAliasAndNamesWhatIsMissing) {
    ms::test::TempDir dir;
    dir.write("profiles.tsv", kIndex);
    dir.write("gom.tsv", "keyword\tkind\tsignature\tsource\nGIVE\taction\t物品名:item\tsrc\n");
    struct Row {
        const char* name;
        bool ok, known;
        const char* says;
    } rows[] = {
        {"gom", true, true, ""},
        {"BLUE", true, true, ""},
        {"wol", false, true, "wol.tsv"},
        {"nonesuch", false, false, "nonesuch"},
    };
    // known tells whether the index has the name, even when loading fails. "wol" is known but
    // lacks wol.tsv, while "nonesuch" is neither known nor loaded. An alias is matched without
    // regard to case.
    for (const Row& row : rows) {
        ms::EngineProfile p;
        std::string error;
        bool known = false;
        EXPECT_EQ(ms::loadEngineProfile(dir.path(), row.name, p, &error, &known), row.ok) << row.name;
        EXPECT_EQ(known, row.known) << row.name;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.name << ": " << error;
        if (row.ok) EXPECT_EQ(p.editorEngine, 2);
    }
    ms::EngineProfile p;
    std::string error;
    // Without an index in the folder, loading fails and the error names profiles.tsv.
    EXPECT_FALSE(ms::loadEngineProfile(dir.path() + "/none", "gom", p, &error));
    EXPECT_NE(error.find("profiles.tsv"), std::string::npos) << error;
}

TEST(EngineProfile, ShippedProfilesLoad) {
    for (const char* name : {"176", "wol", "gom", "gee", "996", "gamem2"}) {
        ms::EngineProfile p;
        std::string error;
        EXPECT_TRUE(
            ms::loadEngineProfile(std::string(MIRSCRIPT_SOURCE_DIR) + "/data/profiles", name, p, &error))
            << name << ": " << error;
        // Each shipped profile must load with more than 300 words, so a table that parses but lost
        // most of its rows fails too.
        EXPECT_GT(p.words.size(), 300u) << name;
    }
}

// Counts the engines' execution code decides; trees call these words with fewer parameters than
// the shipped command sets recorded, or 996 scripts use a word its help never documents.
TEST(EngineProfile, ShippedCountsFollowTheEngineCode) {
    struct Row {
        const char* profile;
        const char* keyword;
        int min, max;  // -1, -1: no agreed count, never judged
    } rows[] = {
        {"176", "MAPMOVE", 1, 4},
        {"gom", "MAPMOVE", 1, 4},
        {"gee", "MAPMOVE", 1, 4},
        {"gee", "ADDSKILL", 1, 2},
        {"996", "HOUR", 1, 2},
        {"996", "MIN", 1, 2},
        {"996", "MAP", 1, 1},
        {"gee", "CHECKBAGGAGE", 0, 1},
        {"gom", "EXEACTION", 1, 3},
        {"176", "CHECKPKPOINT", -1, -1},
        {"176", "UPGRADEDLGITEM", -1, -1},
        {"176", "CHECKDLGITEMNAME", -1, -1},
        {"gee", "TAKEBAGITEM", -1, -1},  // the help file's own example passes fewer
        {"gee", "GIVEFENGHAO", 1, 2},
        {"gee", "RANGEHARM", -1, -1},
        {"gee", "CALCVAR", 3, 4},
        {"gom", "CHECKVAR", 3, 4},
        {"gom", "KILLSLAVE", 0, 1},
        {"176", "GMEXECUTE", 1, 6},
        {"176", "OFFLINE", 0, 3},
        {"176", "MONGEN", 2, 3},
        {"gom", "MONGEN", 2, 3},
    };
    for (const Row& row : rows) {
        ms::EngineProfile p;
        std::string error;
        ASSERT_TRUE(ms::loadEngineProfile(std::string(MIRSCRIPT_SOURCE_DIR) + "/data/profiles", row.profile,
                                          p, &error))
            << error;
        // The loop keeps the last row with the keyword, so a keyword listed twice is judged by its
        // later row.
        const ms::ProfileWord* word = nullptr;
        for (const ms::ProfileWord& w : p.words)
            if (w.keyword == row.keyword) word = &w;
        ASSERT_NE(word, nullptr) << row.profile << " " << row.keyword;
        EXPECT_EQ(word->minArgs, row.min) << row.profile << " " << row.keyword;
        EXPECT_EQ(word->maxArgs, row.max) << row.profile << " " << row.keyword;
    }
}

// A family is guessed only from a marker at the path the index gives. GameSvr.dll must lie under
// Mir200, so the same file at the tree's top tells nothing, and a file no row names (M2Server.exe)
// gives an empty name. The gom pattern matches regardless of case, as gameofmir.EXE shows.
TEST(EngineProfile, DetectsTheFamilyFromFilesOnlyItHas) {
    ms::test::TempDir profiles;
    profiles.write("profiles.tsv", kIndex);
    struct Row {
        const char* file;   // below the server root
        const char* envir;  // below the server root
        const char* name;
    } rows[] = {
        {"GameOfMir引擎控制器.exe", "Mir200/Envir", "gom"},
        {"gameofmir.EXE", "Mir200/Envir", "gom"},
        {"Mir200/GameSvr.dll", "Mir200/Envir", "176"},
        {"GameSvr.dll", "Envir", ""},  // not where the family keeps it
        {"M2Server.exe", "Mir200/Envir", ""},
    };
    for (const Row& row : rows) {
        ms::test::TempDir tree;
        tree.write(row.file, "x");
        tree.write(std::string(row.envir) + "/QManage.txt", "");
        const ms::ProfileGuess g = ms::detectProfile(profiles.path(), tree.file(row.envir));
        EXPECT_EQ(g.name, row.name) << row.file;
        // A guess that names a family must also give a reason.
        if (*row.name) EXPECT_FALSE(g.reason.empty()) << row.file;
    }
}

// The shipped index: a 1.80 tree of the GEE line shows neither help file nor controller, only the
// engine's data base.
TEST(EngineProfile, ShippedMarkersTellTheFamilies) {
    // Only the exact shipped markers count. Another .DB in M2Data, or AICharNameList with a .bak
    // ending, tells no family.
    struct Row {
        const char* file;
        const char* name;
    } rows[] = {
        {"Mir200/M2Data/ApexM2Data.DB", "gee"},
        {"GeeM2引擎帮助文档.CHM", "gee"},
        {"GameOfMir引擎控制器.exe", "gom"},
        {"Mir200/Setup.json", "996"},
        {"Mir200/GameSvr.dll", "176"},
        {"Mir200/M2Data/Other.DB", ""},
        {"Mir200/Envir/AICharNameList.txt", "176"},
        {"Mir200/Envir/AICharNameList.bak", ""},
    };
    for (const Row& row : rows) {
        ms::test::TempDir tree;
        tree.write(row.file, "x");
        tree.write("Mir200/Envir/QManage.txt", "");
        const ms::ProfileGuess g = ms::detectProfile(std::string(MIRSCRIPT_SOURCE_DIR) + "/data/profiles",
                                                     tree.file("Mir200/Envir"));
        EXPECT_EQ(g.name, row.name) << row.file;
    }
}

// The one choice `check` and the editor share: a name wins, then the tree's files, then the
// editor's engine; a profile without its table falls back to the editor's data of its engine, and
// a choice with neither names what is missing.
TEST(EngineProfile, ChoosesNamedThenShownThenTheEditorsEngine) {
    ms::test::TempDir profiles;
    profiles.write("profiles.tsv", kIndex);
    // gom and 176 get the same one-word table, so the rows differ only in which profile is chosen,
    // not in its words.
    const std::string words = "keyword\tkind\tsignature\tsource\nGIVE\taction\t物品名:item\tsrc\n";
    profiles.write("gom.tsv", words);
    profiles.write("176.tsv", words);
    ms::test::TempDir shows176;
    shows176.write("Mir200/GameSvr.dll", "x");
    shows176.write("Mir200/Envir/QManage.txt", "");
    ms::test::TempDir showsNothing;
    showsNothing.write("Mir200/Envir/QManage.txt", "");
    struct Row {
        const char* what;
        ms::test::TempDir* tree;
        const char* named;
        bool detect;
        int editorEngine;
        const char* profile;  // loaded; "" none
        int fallback;
        const char* says;  // in reason, or in error when error is expected
        bool error;
    } rows[] = {
        {"a name wins over the files", &shows176, "blue", true, 3, "gom", 0, "mirscript.toml", false},
        {"the files", &shows176, "", true, 2, "176", 0, "GameSvr.dll", false},
        {"files not asked", &shows176, "", false, 2, "gom", 0, "editor's engine 2", false},
        {"the editor's engine", &showsNothing, "", true, 2, "gom", 0, "editor's engine 2", false},
        {"no profile for the engine", &showsNothing, "", true, 1, "", 1, "engine 1", false},
        {"an engine number", &showsNothing, "3", true, 2, "", 3, "", false},
        {"a table missing", &showsNothing, "wol", true, 2, "", 0, "wol.tsv", true},
        {"an unknown name", &showsNothing, "nonesuch", true, 2, "", 0, "nonesuch", true},
    };
    for (const Row& row : rows) {
        ms::ProfileRequest request;
        request.folder = profiles.path();
        request.envir = row.tree->file("Mir200/Envir");
        request.named = row.named;
        // namedBy is set only when there is a name, because the reason for a named choice cites
        // where the name came from.
        request.namedBy = *row.named ? "Mir200/Envir/mirscript.toml" : "";
        request.detect = row.detect;
        request.editorEngine = row.editorEngine;
        // Traced through the rows. "blue" loads gom even though the files show 176. With detection
        // off, or nothing detected, editor engine 2 picks gom, the index's engine-2 profile.
        // Engine 1 has no profile, so nothing loads and fallbackEngine is 1, with no error. A bare
        // number such as "3" becomes the engine to fall back to.
        const ms::ProfileChoice c = ms::chooseProfile(request);
        EXPECT_EQ(c.loaded ? c.profile.name : std::string(), row.profile) << row.what;
        EXPECT_EQ(c.fallbackEngine, row.fallback) << row.what;
        // byEditorEngine holds exactly in the rows whose expected text starts with "editor's".
        EXPECT_EQ(c.byEditorEngine, std::string(row.says).starts_with("editor's")) << row.what;
        EXPECT_EQ(c.error.empty(), !row.error) << row.what << ": " << c.error;
        // For failing rows the expected text is sought in the error; for the rest it is sought in
        // the reason.
        const std::string& told = row.error ? c.error : c.reason;
        EXPECT_NE(told.find(row.says), std::string::npos) << row.what << ": " << told;
    }
}

}  // namespace
