// The variable index reads every form of variable the engines accept, with the ranges of the
// engine the tree runs, and finds the problems only the whole tree shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_codec.h"
#include "script/tree_index.h"
#include "script/variable_index.h"
#include "temp_dir.h"

namespace ms {
namespace {

// "key kind access" of every use, "!" after an out-of-range one; keys shown in UTF-8.
std::vector<std::string> uses(const std::string& utf8Script, std::string_view profile = "") {
    // The cases are written in UTF-8 so they can be read; the model gets the code page 936 bytes a
    // script file holds.
    ScriptModel model(toGbk(utf8Script));
    std::vector<std::string> out;
    // An empty profile picks the rules with no engine source, which use the widest ranges; "176"
    // and "wol" pick one engine's ranges.
    for (const VariableMention& m : scanVariables(model, VariableRules::forProfile(profile))) {
        // Keys are held as code page 936 bytes, so they are turned back into UTF-8 to compare with
        // the readable expectations.
        std::string s = toUtf8(m.key) + " " + std::string(variableKindName(m.kind)) + " " +
                        std::string(variableAccessName(m.access));
        if (m.outOfRange) s += "!";
        out.push_back(s);
    }
    return out;
}

using Uses = std::vector<std::string>;

struct Case {
    const char* name;
    std::string script;
    Uses expected;
    // profile defaults to empty, so only the cases that name an engine narrow the ranges.
    std::string_view profile = "";
};

TEST(VariableIndex, ReadsEveryFormOfVariable) {
    const std::string act = "[@main]\n#ACT\n";
    const std::string cond = "[@main]\n#IF\n";
    const std::string say = "[@main]\n#SAY\n";
    // The expected uses follow the order of the script text. Keys come out normalised: slot
    // letters are upper-cased and leading zeros dropped, so s012 becomes S12 and [0100] becomes
    // [100]. ASCII in names is upper-cased while Chinese stays, and a part made at run time is
    // shown as *.
    const Case cases[] = {
        {"MOV writes its first slot, reads the second",
         act + "MOV S1 N2\n",
         {"S1 slot write", "N2 slot read"}},
        {"lower case letters and leading zeros are one slot",
         act + "inc s012 1\nMOV S12 n05\n",
         {"S12 slot write", "S12 slot write", "N5 slot read"}},
        {"every writer command",
         act + "DEC M1 1\nMUL G2 2\nDIV A3 2\nPERCENT I4 5\nSUM D5 1\nMOVR P6 9\n",
         {"M1 slot write", "G2 slot write", "A3 slot write", "I4 slot write", "D5 slot write",
          "P6 slot write"}},
        {"a condition reads what it names",
         cond + "EQUAL P1 5\nLARGE <$STR(G10)> 3\n",
         {"P1 slot read", "G10 slot read"}},
        {"MOV in a condition writes nothing", cond + "MOV S1 1\n", {"S1 slot read"}},
        {"the dollar forms",
         act + "MOV $STR(S3) $N4\nSENDMSG 6 <$STR(s5)>及<$STR(N6)>\n",
         {"S3 slot write", "N4 slot read", "S5 slot read", "N6 slot read"}},
        {"dialog text reads slots and named variables",
         say + "你有<$STR(N1)>点，<$HUMAN(杀怪数量)>只<$USERNAME>\n",
         {"N1 slot read", "HUMAN:杀怪数量 human read"}},
        {"a named variable ending in Chinese or mixed is kept whole",
         act + "VAR Integer HUMAN 杀怪Kills数量 0\nCALCVAR HUMAN 杀怪Kills数量 + 1\nSAVEVAR HUMAN "
               "杀怪Kills数量 "
               "..\\QuestDiary\\a.txt\n",
         {"HUMAN:杀怪KILLS数量 human declare", "HUMAN:杀怪KILLS数量 human write",
          "HUMAN:杀怪KILLS数量 human save"}},
        {"the scopes, loading and the check",
         act + "LOADVAR GUILD 城主 a.txt\nVAR String global 公告 x\n" + cond + "CHECKVAR Guild 城主 > 1\n",
         {"GUILD:城主 guild load", "GLOBAL:公告 global declare", "GUILD:城主 guild read"}},
        {"a named variable written by MOV",
         act + "MOV <$HUMAN(Ab)> 5\nINC $GUILD(x) 1\n",
         {"HUMAN:AB human write", "GUILD:X guild write"}},
        {"the later engines' named variables",
         act + "MOV N$等级 1\nMOV S1 <$STR(N$等级)>\n",
         {"N$等级 local write", "S1 slot write", "N$等级 local read"}},
        {"quest flags",
         act + "SET [100] 1\nRESET [0100] 1\n" + cond + "CHECK [100] 1\n",
         {"[100] flag write", "[100] flag write", "[100] flag read"}},
        {"a flag chosen at run time", act + "SET [<$STR(N1)>] 1\n", {"[* flag write", "N1 slot read"}},
        {"a flag beyond the 1024 of the engines", act + "SET [1024] 1\n", {"[1024] flag write!"}},
        {"a written slot beyond the 1.76 engines' range is marked",
         act + "MOV G500 1\nMOV P10 1\n",
         {"G500 slot write!", "P10 slot write"},
         "176"},
        {"without an engine source slots run to 999 and none is out of range",
         act + "MOV N998 1\n" + cond + "EQUAL T500 1\n",
         {"N998 slot write", "T500 slot read"}},
        {"a bare variable given to another command may be stored in",
         act + "GETCUSTOMITEMVALUE 34 2 N$防 N1\nGETRANDOMTEXT a.txt <$STR(S$抽取)>\nSENDMSG 6 "
               "共<$STR(N2)>个\n",
         {"N$防 local passed", "N1 slot passed", "S$抽取 local passed", "N2 slot read"}},
        {"the commands that store in a later parameter",
         cond + "INDEXOF 名单 x N3\n" + act + "READRANDOMSTR a.txt S2\n",
         {"N3 slot write", "S2 slot write"},
         "176"},
        {"a map named like a slot in range is only passed on, so nothing is reported of it",
         act + "MAPMOVE D717 3 3\nMAPMOVE D10 3 3\n",
         {"D10 slot passed"},
         "176"},
        {"WolEngine counts P only to 9", act + "MOV P10 1\n", {"P10 slot write!"}, "wol"},
        {"without an engine source a bare slot runs to 999 too, passed on",
         act + "GETRANDOMTEXT a.txt P100\nGIVE A1000 1\n",
         {"P100 slot passed"}},
        {"WolEngine has S to 199 and no N", act + "MOV S150 1\nMOV N1 1\n", {"S150 slot write"}, "wol"},
        {"the widest ranges know S150 too",
         act + "MOV S150 1\nMOV N1 1\n",
         {"S150 slot write", "N1 slot write"}},
        {"the 1.76 engines count P only to 99",
         act + "MOV P99 1\nMOV P100 1\n",
         {"P99 slot write", "P100 slot write!"},
         "176"},
        {"letters no engine has are text", act + "MOV K1 1\nGIVE 金币 Z1\n", {}},
        {"a name made at run time is a pattern, the tags inside it are read",
         act + "MOV S$展示<$STR(N1)> 5\nSENDMSG 6 <$STR(N$通道<$STR(N$编号)>计算)>\n",
         {"S$展示* local write", "N1 slot read", "N$通道* local passed", "N$编号 local read"}},
        {"a comment and a label are not read", act + ";MOV S1 1\n[@S1]\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(uses(c.script, c.profile), c.expected) << c.name;
}

TEST(VariableIndex, KeepsPositionsInCharacters) {
    ScriptModel model(toGbk("[@main]\n#SAY\n金币<$STR(S1)>\n"));
    const auto found = scanVariables(model, VariableRules::forProfile(""));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 2);
    // The two Chinese characters before the tag take four bytes but count as two columns.
    EXPECT_EQ(found[0].column, 2);
    // The length is the ten characters of the whole tag as written.
    EXPECT_EQ(found[0].length, 10);
    EXPECT_EQ(found[0].written, "<$STR(S1)>");
}

// Every script in the tree-level tests is scanned with the 1.76 engines' ranges, the same rules
// the index is given through setRules.
std::vector<VariableMention> scan(const std::string& utf8) {
    ScriptModel model(toGbk(utf8));
    return scanVariables(model, VariableRules::forProfile("176"));
}

// "code@line" of a script's problems.
std::vector<std::string> problems(const VariableIndex& index, int script) {
    std::vector<std::string> out;
    // Each entry is code@line, in the order diagnose returns them, which the expectations keep.
    for (const Diagnostic& d : index.diagnose(script)) out.push_back(d.code + "@" + std::to_string(d.line));
    return out;
}

TEST(VariableIndex, FindsWhatOnlyTheTreeShows) {
    VariableIndex index;
    index.setRules(VariableRules::forProfile("176"));
    // Scripts 0 and 1 call each other (one group); script 2 stands alone; script 3 is one the
    // engine enters for every player, related to all.
    index.setScript(0, scan("[@main]\n#ACT\nMOV G1 1\nMOV S1 2\nMOV G300 1\n"));
    index.setScript(
        1, scan("[@x]\n#SAY\n<$STR(G1)><$STR(N9)><$HUMAN(无名)>\n#ACT\nMOV G1 3\nMOV G9 1\nSET [5] 1\n"));
    index.setScript(2, scan("[@y]\n#IF\nCHECK [5] 1\nEQUAL G9 1\n#ACT\nMOV G9 2\nSET [5] 0\nMOV A1000 1\n"));
    index.setScript(3, scan("[@z]\n#ACT\nMOV G1 0\n"));
    // setGroups gives each script index its group: scripts 0 and 1 share group 0, while 2 and 3
    // each stand alone.
    index.setGroups({0, 0, 1, 2});
    // Script 3 writes G1 from another group, yet no shared-variable warning appears for G1 in
    // scripts 0 or 1.
    index.setShared({false, false, false, true});
    using Codes = std::vector<std::string>;
    // G1 is read; S1 is never read; G300 is a slot of the widest range (A to 499, G to 499).
    EXPECT_EQ(problems(index, 0), (Codes{"unread-variable@3", "unread-variable@4"}));
    EXPECT_EQ(problems(index, 1), (Codes{"unwritten-variable@2", "undeclared-variable@2",
                                         "unwritten-variable@2", "shared-variable@5", "shared-variable@6"}));
    EXPECT_EQ(problems(index, 2),
              (Codes{"shared-variable@5", "shared-variable@6", "variable-out-of-range@7"}));
    // G1 has four sites: the writes in scripts 0, 1 and 3 and the read in script 1.
    EXPECT_EQ(index.find("G1")->sites.size(), 4u);
    // name keeps the form as written, with the Chinese still in code page 936 bytes, while the key
    // joins scope and name.
    EXPECT_EQ(index.find("HUMAN:" + toGbk("无名"))->name, "$HUMAN(" + toGbk("无名") + ")");
    // Lower-case g is accepted. G1 and G9 are in use, so the free list starts 0, then 2-8, then 10
    // onward, and substr keeps only its first ten characters.
    EXPECT_EQ(numberRanges(index.freeNumbers('g')).substr(0, 10), "0 2-8 10-2");
    // K is no slot letter of any engine, so it has no free numbers.
    EXPECT_TRUE(index.freeNumbers('K').empty());
}

TEST(VariableIndex, NamesMadeAtRunTimeCoverTheVariablesTheyMayBecome) {
    VariableIndex index;
    index.setRules(VariableRules::forProfile("176"));
    index.setScript(0,
                    scan("[@a]\n#ACT\nMOV S$展示<$STR(N1)> 5\nMOV N$值3 1\nMOV N1 1\nSET [<$STR(N1)>] 1\n"));
    index.setScript(
        1, scan("[@b]\n#SAY\n<$STR(S$展示3)><$STR(N$值<$STR(N1)>)><$STR(S$无)>\n#IF\nCHECK [7] 1\n"));
    EXPECT_TRUE(index.diagnose(0).empty());
    const auto found = index.diagnose(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, "unwritten-variable");
    // The first tag, <$STR(S$展示3)>, is 13 characters and the second is 21, so the third tag starts
    // at column 13 + 21 = 34.
    EXPECT_EQ(found[0].column, 34);  // <$STR(S$无)>
}

TEST(VariableIndex, BuildsOverATreeAndUpdatesOneScript) {
    test::TempDir dir;
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n#ACT\r\nMOV G1 1\r\n#CALL [\\b.txt] @b\r\n");
    dir.write("Envir/QuestDiary/b.txt", "[@b]\r\n{\r\n#SAY\r\n<$STR(G1)>\r\n}\r\n");
    // The NPC list shows the global A37 as an NPC's name: A37 is read.
    dir.write("Envir/Merchant.txt", "a 3 10 10 A37 0 37\r\n");
    dir.write("Envir/MapQuest_def/QManage.txt", "[@startup]\r\n#ACT\r\nMOV A37 name\r\nMOV A38 name\r\n");
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    VariableIndex index;
    // build scans the scripts of the tree and numbers them as the tree does, which the findScript
    // calls below rely on.
    index.build(tree);
    ASSERT_NE(index.find("G1"), nullptr);
    // The two sites are the write in a-3.txt and the read in the block it calls from b.txt.
    EXPECT_EQ(index.find("G1")->sites.size(), 2u);
    const int manage = tree.findScript(dir.file("Envir/MapQuest_def/QManage.txt"));
    std::vector<std::string> codes;
    for (const Diagnostic& d : index.diagnose(manage)) codes.push_back(d.code + "@" + std::to_string(d.line));
    EXPECT_EQ(codes, std::vector<std::string>{"unread-variable@3"});
    const int a = tree.findScript(dir.file("Envir/Market_Def/a-3.txt"));
    // setScript replaces every mention of script a, so its G1 write goes and G2 comes in without
    // building the tree again.
    index.setScript(a, scan("[@main]\n#ACT\nMOV G2 1\n"));
    // Only b.txt's read of G1 remains.
    EXPECT_EQ(index.find("G1")->sites.size(), 1u);
    EXPECT_NE(index.find("G2"), nullptr);
}

}  // namespace
}  // namespace ms
