/*
 * Tests the list of recently opened files and the builders of quick-open paths. HistoryList reads
 * a count and numbered entries from the INI-style file behind Settings, writes each added path
 * straight back in GBK, and turns paths into short display texts. quickOpenPath and
 * referencedFilePath take a server tree root, plus a script line for the second, and build a path
 * under Mir200/Envir, matching folder and file names on disk without regard to letter case. Each
 * test makes its own TempTree, so no test sees another's files.
 */
#include <gtest/gtest.h>

#include "browser_temp_tree.h"
#include "common/file_io.h"
#include "common/profile_file.h"
#include "common/settings.h"
#include "documents/history_list.h"
#include "documents/quick_open.h"

namespace ms {
namespace {

using browser_test::TempTree;

// mlsl is 3, so only ml1 to ml3 are read, and ml4 and ml5 are ignored. ml2 is absent, so it comes
// back as an empty entry and does not move ml3 down. That is why at(2) is "" and at(3) is
// /srv/b.txt. Indexing starts at 1, and at(4), past the count, also gives "".
TEST(HistoryList, LoadsOnlyTheStoredCountAndKeepsEmptyEntries) {
    TempTree tree;
    tree.write("jbpz.ini",
               "[ml]\r\nmlsl=3\r\n[lsml]\r\nml1=D:\\\xb7\xfe\xce\xf1\xb6\xcb\\a.txt\r\nml3=/srv/b.txt\r\n"
               "ml4=/srv/c.txt\r\nml5=/srv/d.txt\r\n");
    HistoryList h;
    h.loadHistory(Settings(tree.path("jbpz.ini"), tree.path("")));
    ASSERT_EQ(h.size(), 3);
    // ml1's bytes are GBK in the file; they come back as the UTF-8 text shown here.
    EXPECT_EQ(h.at(1), "D:\\服务端\\a.txt");
    EXPECT_EQ(h.at(2), "");
    EXPECT_EQ(h.at(3), "/srv/b.txt");
    EXPECT_EQ(h.at(4), "");
    // itemText keeps what follows the last separator, whichever kind it is; a name with no
    // separator comes back unchanged.
    EXPECT_EQ(HistoryList::itemText(h.at(1)), "a.txt");
    EXPECT_EQ(HistoryList::itemText("plain.txt"), "plain.txt");
}

TEST(HistoryList, ItemsOfTheSameNameShowFoldersUntilTheyDiffer) {
    // Names alike but for letter case or the kind of separator are alike to a Windows user; a
    // folder is added until the names differ.
    const std::vector<std::string> paths = {
        "/srv/Mir200/Envir/MapQuest_def/A.TXT",
        "/srv/Mir200/Envir/Market_Def/a.txt",
        "/srv/b.txt",
        "/x/Market_Def/a.txt",
        "c.txt",
        "D:\\old\\b.txt",
        "/srv/Mir200/Envir/Market_Def/a.txt",
    };
    const std::vector<std::string> expected = {
        "MapQuest_def/A.TXT", "Envir/Market_Def/a.txt", "srv/b.txt", "x/Market_Def/a.txt", "c.txt",
        "old\\b.txt",         "Envir/Market_Def/a.txt",
    };
    EXPECT_EQ(HistoryList::itemTexts(paths), expected);
    EXPECT_TRUE(HistoryList::itemTexts({}).empty());
    // One file under two spellings is no clash.
    EXPECT_EQ(HistoryList::itemTexts({"/srv/MARKET_DEF/B-NPC.TXT", "/srv/market_def/b-Npc.txt"}),
              (std::vector<std::string>{"B-NPC.TXT", "b-Npc.txt"}));
}

// A missing file and a negative count both give an empty list. A count of two billion is capped at
// kMaxEntries.
TEST(HistoryList, MissingOrDamagedCountReadsSafely) {
    TempTree tree;
    HistoryList h;
    h.loadHistory(Settings(tree.path("jbpz.ini"), tree.path("")));  // no file at all
    EXPECT_EQ(h.size(), 0);
    tree.write("jbpz.ini", "[ml]\r\nmlsl=-4\r\n");
    h.loadHistory(Settings(tree.path("jbpz.ini"), tree.path("")));
    EXPECT_EQ(h.size(), 0);
    tree.write("jbpz.ini", "[ml]\r\nmlsl=2000000000\r\n");
    h.loadHistory(Settings(tree.path("jbpz.ini"), tree.path("")));
    EXPECT_EQ(h.size(), HistoryList::kMaxEntries);
}

// addHistory writes through at once, so a second HistoryList loading the same config reads back
// equal entries. contains compares exactly, so a lower-cased spelling is not found.
TEST(HistoryList, AddClearAndReloadAfterRestart) {
    TempTree tree;
    const Settings config(tree.path("jbpz.ini"), tree.path(""));
    HistoryList h;
    h.loadHistory(config);
    h.addHistory(config, "/srv/Mir200/Envir/一.txt");
    h.addHistory(config, "/srv/Mir200/Envir/two.txt");
    EXPECT_TRUE(h.contains("/srv/Mir200/Envir/two.txt"));
    EXPECT_FALSE(h.contains("/srv/mir200/envir/two.txt"));
    EXPECT_EQ(ProfileFile(config.path()).readValue("lsml", "ml1"),
              "/srv/Mir200/Envir/\xd2\xbb.txt");  // stored as GBK

    HistoryList restarted;
    restarted.loadHistory(config);
    EXPECT_EQ(restarted.entries(), h.entries());

    // clearHistory stores the count as "0", so the next add is numbered 1 again, and a reload sees
    // only that one path.
    restarted.clearHistory(config);
    EXPECT_EQ(restarted.size(), 0);
    EXPECT_EQ(config.stored(setting::kHistoryCount), "0");
    restarted.addHistory(config, "/srv/three.txt");
    EXPECT_EQ(config.historyEntries(1).at(0), "/srv/three.txt");  // the next path is entry 1 again

    HistoryList again;
    again.loadHistory(config);
    EXPECT_EQ(again.entries(), std::vector<std::string>{"/srv/three.txt"});
}

// The two fixture trees spell the NPC list file differently, and each call returns the spelling
// found on disk. A trailing backslash on the root is accepted. With no matching file, the path is
// still built with the default capitals.
TEST(QuickOpen, OpensStandardScriptsWhateverTheirLetterCase) {
    TempTree tree("MirServer");
    SKIP_WITHOUT_FIXTURE(tree);
    TempTree other("MirServerNew");
    SKIP_WITHOUT_FIXTURE(other);
    EXPECT_EQ(quickOpenPath(tree.root(), QuickOpen::NpcList), tree.path("Mir200/Envir/MerChant.txt"));
    EXPECT_EQ(quickOpenPath(other.root(), QuickOpen::NpcList), other.path("Mir200/Envir/Merchant.txt"));
    EXPECT_EQ(quickOpenPath(tree.root() + "\\", QuickOpen::LoginScript),
              tree.path("Mir200/Envir/MapQuest_def/QManage.txt"));
    EXPECT_EQ(quickOpenPath(tree.root(), QuickOpen::FunctionScript),
              tree.path("Mir200/Envir/Market_Def/QFunction-0.txt"));
    // A missing file keeps the built path so the caller can name it in its message.
    TempTree empty;
    EXPECT_EQ(quickOpenPath(empty.root(), QuickOpen::NpcList), empty.root() + "/Mir200/Envir/MerChant.txt");
}

// name becomes the suffix of each test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P.
struct ReferenceRow {
    const char* name;
    const char* line;
    const char* expected;  // relative to the tree root; "" = nothing opens
};

class ReferencedFileTest : public ::testing::TestWithParam<ReferenceRow> {};

// Writes the NPC script that the #CALL rows should find.
TEST_P(ReferencedFileTest, BuildsThePathTheLineRefersTo) {
    TempTree tree("MirServer");
    SKIP_WITHOUT_FIXTURE(tree);
    tree.write("Mir200/Envir/QuestDiary/NPC/传送员.txt", "[@main]\r\n");
    // An empty expected text is kept as an empty string. tree.path("") would give the root, not
    // the "nothing opens" result.
    std::string expected = *GetParam().expected ? tree.path(GetParam().expected) : std::string();
    EXPECT_EQ(referencedFilePath(tree.root(), GetParam().line), expected);
}

// The rows cover three kinds of line. A #CALL puts a bracketed path under QuestDiary; a leading
// separator, the case of the keyword and leading blanks, full-width ones included, make no
// difference. A path through QuestDiary must end in .txt. The first two words of an NPC list line
// name Market_Def/<first>-<second>.txt. A missing bracket, another file type, or a line of one
// word or none opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReferencedFileTest,
    ::testing::Values(
        ReferenceRow{"CallWithLeadingSeparator", "#CALL [\\NPC\\传送员.txt] @main\r\n",
                     "Mir200/Envir/QuestDiary/NPC/传送员.txt"},
        ReferenceRow{"CallLowerCaseIndented", "\t  　#call [npc\\传送员.TXT] @main\n",
                     "Mir200/Envir/QuestDiary/NPC/传送员.txt"},
        ReferenceRow{"CallMissingFileKeepsCapitals", "#CALL [\\NPC\\会员老头检查会员.txt] @检查会员",
                     "Mir200/Envir/QuestDiary/NPC/会员老头检查会员.TXT"},
        ReferenceRow{"CallWithoutClosingBracket", "#CALL [\\NPC\\传送员.txt @main", ""},
        ReferenceRow{"CallWithoutBracket", "#CALL \\NPC\\传送员.txt", ""},
        ReferenceRow{"QuestDiaryPathInLine",
                     "checknamelist ..\\QuestDiary\\LEGM2.CC假人系统\\假人登录脚本.txt\r\n",
                     "Mir200/Envir/QuestDiary/LEGM2.CC假人系统/假人登录脚本.txt"},
        ReferenceRow{"QuestDiaryWithForwardSlashes",
                     "LOADVAR HUMAN 时长 ../questdiary/LEGM2.CC假人系统/假人登录脚本.Txt",
                     "Mir200/Envir/QuestDiary/LEGM2.CC假人系统/假人登录脚本.txt"},
        ReferenceRow{"QuestDiaryWithoutTxt", "SAVEVAR GLOBAL X ..\\QuestDiary\\data.ini", ""},
        ReferenceRow{"NpcListLineWithSpaces", "打铁 0   290 613 铁匠 0 1 0\r\n",
                     "Mir200/Envir/Market_Def/打铁-0.txt"},
        ReferenceRow{"NpcListLineWithTabsAndFolder", "任务NPC/打铁\t0\t100\t100\t铁匠\t0\t1\t0\r\n",
                     "Mir200/Envir/Market_Def/任务NPC/打铁-0.txt"},
        ReferenceRow{"NpcListTwoWordsMatchedWithoutCase", "封魔谷/恶魔修理师 d2008\r\n",
                     "Mir200/Envir/Market_Def/封魔谷/恶魔修理师-d2008.txt"},
        ReferenceRow{"OneWordOpensNothing", "   [@main]\r\n", ""}, ReferenceRow{"EmptyLine", "\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ms
