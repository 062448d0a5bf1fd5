// What a tree check knows of the files around a script: each NPC gets the labels of the blocks
// its calls copy in and nothing of the other NPCs calling the same file; paths and lists are
// read as the engines read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/tree_index.h"
#include "temp_dir.h"

namespace ms {
namespace {

// "code@line" of every problem of the script at relative path rel.
std::vector<std::string> problems(const TreeIndex& tree, const test::TempDir& dir, const std::string& rel) {
    std::vector<std::string> out;
    const int index = tree.findScript(dir.file("Envir/" + rel));
    if (index < 0) return {"no script " + rel};
    for (const Diagnostic& d : tree.diagnoseScript(index))
        out.push_back(d.code + "@" + std::to_string(d.line));
    return out;
}

using Codes = std::vector<std::string>;

TEST(TreeScope, EachNpcHasItsOwnLabelsAndTheBlocksItCalls) {
    test::TempDir dir;
    // Two NPCs call blocks of one shared file; the blocks both hold a @main of their own.
    dir.write("Envir/QuestDiary/shared.txt",
              "[@a]\r\n{\r\n#ACT\r\ngoto @main\r\n[@main]\r\n<ok/@fromA>\r\n}\r\n"
              "[@b]\r\n{\r\n#ACT\r\ngoto @main\r\n[@main]\r\n<ok/@fromB>\r\n}\r\n");
    dir.write("Envir/Market_Def/npcA-3.txt",
              "[@main]\r\n#CALL [\\shared.txt] @a\r\n[@fromA]\r\n#ACT\r\ngoto @onlyInB\r\n");
    dir.write("Envir/Market_Def/npcB-3.txt",
              "[@main]\r\n#CALL [\\shared.txt] @b\r\n[@fromB]\r\n[@onlyInB]\r\n");
    // A third NPC of the same group whose call leads nowhere: only its own labels go unjudged.
    dir.write("Envir/Market_Def/npcC-3.txt",
              "[@main]\r\n#CALL [\\shared.txt] @b\r\n#CALL [\\gone.txt] @x\r\n#ACT\r\ngoto @fromGone\r\n");
    dir.write("Envir/Merchant.txt", "npcA 3 1 1 A 0 1\r\nnpcB 3 1 1 B 0 1\r\nnpcC 3 1 1 C 0 1\r\n");
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    // A GOTO into a label only another NPC of the group has is undefined.
    EXPECT_EQ(problems(tree, dir, "Market_Def/npcA-3.txt"), (Codes{"undefined-label@4"}));
    // @fromB is used by the block npcB calls; @onlyInB by nobody npcB reaches.
    EXPECT_EQ(problems(tree, dir, "Market_Def/npcB-3.txt"), (Codes{"unused-label@3"}));
    EXPECT_EQ(problems(tree, dir, "Market_Def/npcC-3.txt"), (Codes{"missing-file@2"}));
    // The called file's blocks are scopes of their own: the two @main are no duplicate.
    EXPECT_EQ(problems(tree, dir, "QuestDiary/shared.txt"), Codes{});
}

TEST(TreeScope, ACalledBlockIsJudgedInsideEachNpcThatCopiesItIn) {
    test::TempDir dir;
    // @thanks lives in npcX and in a block nobody copies: npcY's copy of @give has no @thanks,
    // and npcZ's call that leads nowhere silences only npcZ, not the whole group.
    dir.write("Envir/QuestDiary/shared.txt",
              "[@give]\r\n{\r\n#ACT\r\ngoto @thanks\r\n}\r\n[@other]\r\n{\r\n[@thanks]\r\nx\r\n}\r\n");
    dir.write("Envir/Market_Def/npcX-3.txt", "[@main]\r\n#CALL [\\shared.txt] @give\r\n[@thanks]\r\nok\r\n");
    dir.write("Envir/Market_Def/npcY-3.txt", "[@main]\r\n#CALL [\\shared.txt] @give\r\n");
    dir.write("Envir/Market_Def/npcZ-3.txt",
              "[@main]\r\n#CALL [\\shared.txt] @give\r\n#CALL [\\gone.txt] @x\r\n");
    dir.write("Envir/Merchant.txt", "npcX 3 1 1 X 0 1\r\nnpcY 3 1 1 Y 0 1\r\nnpcZ 3 1 1 Z 0 1\r\n");
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    EXPECT_EQ(problems(tree, dir, "QuestDiary/shared.txt"), (Codes{"undefined-label@3", "unused-label@5"}));
    EXPECT_EQ(problems(tree, dir, "Market_Def/npcX-3.txt"), Codes{});
    EXPECT_EQ(problems(tree, dir, "Market_Def/npcZ-3.txt"), (Codes{"missing-file@2"}));
}

TEST(TreeScope, PathsAndListsAsTheEnginesReadThem) {
    test::TempDir dir;
    dir.write("Envir/QuestDiary/sub/b.txt", "[@entry]\r\n{\r\nok\r\n}\r\n");
    dir.write("Envir/Market_Def/common.txt", "[@shared]\r\n{\r\nok\r\n}\r\n");
    dir.write("Envir/Market_Def/a-3.txt",
              "[@main]\r\n#CALL [.\\sub\\.\\b.txt] @entry\r\n#CALL [sub\\x\\..\\b.txt] @entry\r\n"
              "#CALL [..\\Market_Def\\common.txt] @shared\r\n#CALL [..\\..\\..\\outside\\c.txt] @c\r\n");
    // A "<X>" map field shares the script of the NPC of that name on map X: no file of its own.
    dir.write("Envir/Merchant.txt", "a 3 1 1 A 0 1\r\na <3>4 1 1 A 0 1\r\nmissing 3 1 1 M 0 1\r\n");
    // RobotManage is a global script; the robots' lists beside it are no scripts.
    dir.write("Envir/Robot_def/RobotManage.txt", "[@timer]\r\n#ACT\r\nbreak\r\n");
    dir.write("Envir/Robot_def/AutoRunRobot.txt", "#AutoRun NPC SEC 10 @timer\r\n");
    // A file with NUL bytes that is not UTF-16 is reported as no script.
    dir.write("Envir/Market_Def/bin-3.txt", std::string("[@main]\r\n\0\0\x01\0x\0\0\0", 18));
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    // The path that climbs out of Envir names a file the check cannot see: not reported.
    EXPECT_EQ(problems(tree, dir, "Market_Def/a-3.txt"), Codes{});
    EXPECT_EQ(problems(tree, dir, "Robot_def/RobotManage.txt"), Codes{});
    EXPECT_EQ(tree.findScript(dir.file("Envir/Robot_def/AutoRunRobot.txt")), -1);
    EXPECT_EQ(problems(tree, dir, "Market_Def/bin-3.txt"), (Codes{"not-gbk@0"}));
    ASSERT_EQ(tree.lists().size(), 1u);
    std::vector<std::string> missing;
    for (const Diagnostic& d : tree.diagnoseList(0)) missing.push_back(d.code + "@" + std::to_string(d.line));
    EXPECT_EQ(missing, (Codes{"missing-file@2"}));
}

TEST(TreeScope, OpenTextsStandForTheirFiles) {
    test::TempDir dir;
    dir.write("Envir/QuestDiary/b.txt", "[@entry]\r\n{\r\nok\r\n}\r\n");
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n#CALL [\\b.txt] @entry\r\n#ACT\r\ngoto @added\r\n");
    dir.write("Envir/Merchant.txt", "a 3 1 1 A 0 1\r\n");
    TreeIndex fromDisk;
    fromDisk.build(dir.file("Envir"));
    EXPECT_EQ(problems(fromDisk, dir, "Market_Def/a-3.txt"), (Codes{"undefined-label@3"}));
    EXPECT_TRUE(fromDisk.diagnoseList(0).empty());

    // The texts of an editor's unsaved tabs, one path spelled with the other separator.
    std::string called = dir.file("Envir/QuestDiary/b.txt");
    std::replace(called.begin(), called.end(), '/', '\\');
    TreeIndex open;
    open.setTexts({{called, "[@entry]\r\n{\r\n[@added]\r\nok\r\n}\r\n"},
                   {dir.file("Envir/Merchant.txt"), "a 3 1 1 A 0 1\r\nnew 3 1 1 N 0 1\r\n"},
                   {dir.file("Envir/Market_Def/unsaved-3.txt"), "[@main]\r\n"}});
    open.build(dir.file("Envir"));
    EXPECT_EQ(problems(open, dir, "Market_Def/a-3.txt"), Codes{});
    ASSERT_EQ(open.lists().size(), 1u);
    ASSERT_EQ(open.diagnoseList(0).size(), 1u);
    EXPECT_EQ(open.diagnoseList(0)[0].line, 1);
    // A text for a file the disk lacks adds no script.
    EXPECT_EQ(open.findScript(dir.file("Envir/Market_Def/unsaved-3.txt")), -1);
}

TEST(TreeScope, NumberedLabelsAreUsedThroughCalls) {
    test::TempDir dir;
    // The called block asks; the answers land in the calling NPC's @pick1 and @pick2.
    dir.write("Envir/QuestDiary/ask.txt", "[@ask]\r\n{\r\n#ACT\r\nQUERYMSG which? @pick\r\n}\r\n");
    dir.write("Envir/Market_Def/a-3.txt",
              "[@main]\r\n#CALL [\\ask.txt] @ask\r\n[@pick1]\r\nx\r\n[@pick2]\r\ny\r\n[@other3]\r\nz\r\n");
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    EXPECT_EQ(problems(tree, dir, "Market_Def/a-3.txt"), (Codes{"unused-label@6"}));
}

#ifndef _WIN32
TEST(TreeScope, GbkFileNamesOnDiskResolveLikeUtf8Ones) {
    test::TempDir dir;
    // 传送 in GBK, as unzipped from a Windows archive.
    const std::string gbkName = "\xb4\xab\xcb\xcd";
    std::filesystem::create_directories(dir.file("Envir/QuestDiary"));
    std::ofstream(dir.file("Envir/QuestDiary/" + gbkName + ".txt"), std::ios::binary)
        << "[@go]\r\n{\r\nok\r\n}\r\n";
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n#CALL [\\" + gbkName + ".txt] @go\r\n");
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    EXPECT_EQ(problems(tree, dir, "Market_Def/a-3.txt"), Codes{});
    EXPECT_GE(tree.resolveCall("\\" + gbkName + ".txt"), 0);
}
#endif

}  // namespace
}  // namespace ms
