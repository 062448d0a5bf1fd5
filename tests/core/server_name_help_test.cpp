// Writing help with the server's names: the argument at the caret, names found by initials and
// ranked by use, the use file, and what a name's description says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "common/text_codec.h"
#include "server/server_name_help.h"
#include "temp_dir.h"

namespace ms {
namespace {

// Builds the parameter table the caret lookup reads. GIVE takes an item and then a number, and
// MAPMOVE takes a map and then two numbers. Each parameter is written as label:kind, and the
// specification is GBK-encoded.
NameParameters parameters() {
    return NameParameters::fromRecords({
        {"", "GIVE", "", "", 0, "action", toGbk("物品名:item 数量:number")},
        {"", "MAPMOVE", "", "", 0, "action", toGbk("地图号:map X:number Y:number")},
    });
}

TEST(ServerNameHelp, TheArgumentAtTheCaret) {
    // When found is false, kind and word are not checked.
    struct Case {
        const char* line;  // UTF-8; '|' marks the caret
        bool found;
        ServerKind kind;
        const char* word;  // the argument's text
    };
    const Case cases[] = {
        {"GIVE jc|", true, ServerKind::Item, "jc"},
        {"  GIVE |", true, ServerKind::Item, ""},
        {"GIVE 金创|药 1", true, ServerKind::Item, "金创药"},
        {"give 金创药 |1", false, ServerKind::Item, ""},  // the count
        {"H.GIVE x|", true, ServerKind::Item, "x"},
        {"MAPMOVE 3|", true, ServerKind::Map, "3"},
        {"MAPMOVE 3 1|", false, ServerKind::Map, ""},
        {"GI|VE x", false, ServerKind::Item, ""},  // the command word
        {"GIVE x ;note |", false, ServerKind::Item, ""},
        {"SENDMSG |", false, ServerKind::Item, ""},  // no name parameter
        {"[@main]|", false, ServerKind::Item, ""},
        {"#ACT|", false, ServerKind::Item, ""},
    };
    const NameParameters p = parameters();
    for (const Case& c : cases) {
        std::string line = c.line;
        // bar is a UTF-8 byte index. The caret offset passed on is measured again in GBK. For
        // "GIVE 金创|药 1", the text before the caret is 5 ASCII bytes plus two characters of 2 GBK
        // bytes each, so 9, where UTF-8 would give 11.
        const size_t bar = line.find('|');
        line.erase(bar, 1);
        const GbkText gbkBefore = toGbk(line.substr(0, bar)), gbk = toGbk(line);
        const auto got = nameArgumentAt(gbk, gbkBefore.size(), p);
        ASSERT_EQ(got.has_value(), c.found) << c.line;
        if (!got) continue;
        EXPECT_EQ(got->kind, c.kind) << c.line;
        // begin and end are GBK byte offsets of the whole argument. A caret inside 金创药 therefore
        // returns all three characters, not just the part before the caret.
        EXPECT_EQ(toUtf8(gbk.substr(got->begin, got->end - got->begin)), c.word) << c.line;
    }
    // A caret offset past the end of the text (99 in a 4-byte line) yields no argument.
    EXPECT_FALSE(nameArgumentAt("GIVE", 99, p));
}

// Holds four items from one source, and only 屠龙 carries stats. The MapInfo text declares maps 0
// and 3 in brackets, and the arrow line adds one gate from map 0 at 100,100 to map 3 at 330,330.
ServerData someData() {
    ServerData data;
    const int items = data.addSource("StdItems.DB", "StdItems.DB");
    for (const char* name : {"金创药(小量)", "金创药(中量)", "屠龙", "井中月"}) {
        ServerEntry e;
        e.name = toGbk(name);
        e.source = items;
        e.line = 1;
        if (std::string(name) == "屠龙") e.stats = {{"StdMode", 6}, {"DC", 5}};
        data.addEntry(ServerKind::Item, std::move(e));
    }
    data.setKnown(ServerKind::Item);
    const int maps = data.addSource("Envir/MapInfo.txt", "MapInfo.txt");
    data.readMapInfo(toGbk("[0 比奇省]\r\n[3 盟重省]\r\n0 100 100 -> 3 330 330\r\n"), maps);
    return data;
}

// With no uses, matches come in the order the entries were added. Once uses exist, higher counts
// come first: after 井中月 twice and 金创药(中量) once, "j" gives 井中月, then 中量, then 小量 with no uses.
TEST(ServerNameHelp, NamesFoundByInitialsMostUsedFirst) {
    const ServerData data = someData();
    NameUseCounts uses;
    auto names = [&](const char* typed) {
        std::string out;
        for (const ServerEntry* e : matchServerNames(data, ServerKind::Item, toGbk(typed), uses, 10))
            out += (out.empty() ? "" : ",") + toUtf8(e->name);
        return out;
    };
    EXPECT_EQ(names("jcy"), "金创药(小量),金创药(中量)");
    EXPECT_EQ(names("j"), "金创药(小量),金创药(中量),井中月");
    uses.add(ServerKind::Item, toGbk("井中月"));
    uses.add(ServerKind::Item, toGbk("金创药(中量)"));
    uses.add(ServerKind::Item, toGbk("井中月"));
    EXPECT_EQ(names("j"), "井中月,金创药(中量),金创药(小量)");
    EXPECT_EQ(names("tl"), "屠龙");
    EXPECT_EQ(names("xyz"), "");
    // The last argument caps the result: empty typed text with a limit of 2 returns exactly two
    // names.
    EXPECT_EQ(matchServerNames(data, ServerKind::Item, "", uses, 2).size(), 2u);
    // someData adds no monsters, so the Monster kind matches nothing.
    EXPECT_TRUE(matchServerNames(data, ServerKind::Monster, "", uses, 10).empty());
}

// Loading a missing file succeeds with no counts. After saving, lines are appended that carry a
// count that is not a number, an unknown kind word, only two fields, or nothing at all. load still
// returns true, the saved counts survive, and the broken lines add nothing.
TEST(ServerNameHelp, UseCountsSurviveTheirFileAndSkipWhatTheyCannotRead) {
    const std::string dir = test::makeTempFolder("mirscript-name-uses-");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/" + kNameUseFileName;
    NameUseCounts uses;
    EXPECT_TRUE(uses.load(path));  // no file yet: no uses
    uses.add(ServerKind::Item, toGbk("屠龙"));
    uses.add(ServerKind::Item, toGbk("屠龙"));
    uses.add(ServerKind::Map, "D001");
    uses.add(ServerKind::Map, "bad\tname");  // could not be read back: never kept
    ASSERT_TRUE(uses.save(path));
    std::string bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    ASSERT_TRUE(writeFileAtomic(path, bytes + "item\tmany\tx\r\nweapon\t3\ty\r\nitem\t4\r\n\r\n"));
    NameUseCounts again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.count(ServerKind::Item, toGbk("屠龙")), 2);
    EXPECT_EQ(again.count(ServerKind::Map, "D001"), 1);
    // Zero here shows that the line with "many" as its count was dropped, not read as some number.
    EXPECT_EQ(again.count(ServerKind::Item, "x"), 0);
    // Counts are kept per kind: D001 counts once as a Map and not at all as a Monster.
    EXPECT_EQ(again.count(ServerKind::Monster, "D001"), 0);
    test::removeFolderTree(dir);
}

TEST(ServerNameHelp, ADescriptionSaysWhatTheServerKnows) {
    const ServerData data = someData();
    const std::string item = describeServerName(data, ServerKind::Item, toGbk("屠龙"));
    EXPECT_NE(item.find("StdMode: 6"), std::string::npos) << item;
    EXPECT_NE(item.find("DC: 5"), std::string::npos) << item;
    const std::string map = describeServerName(data, ServerKind::Map, "0");
    EXPECT_NE(map.find("比奇省"), std::string::npos) << map;
    EXPECT_NE(map.find("通往 3 盟重省 (100,100 → 330,330)"), std::string::npos) << map;
    EXPECT_NE(map.find("MapInfo.txt 第 1 行"), std::string::npos) << map;
    // The gate from map 0 also shows up in map 3's description, as an incoming one.
    EXPECT_NE(describeServerName(data, ServerKind::Map, "3").find("来自 0 比奇省"), std::string::npos);
    // Many gates between two maps make one line.
    ServerData gates = someData();
    // Adds two more gates from 0 to 3 to a copy, three in all. They collapse into one line with a
    // count, and no single gate's coordinates are shown.
    gates.readMapInfo(toGbk("0 101 101 -> 3 331 331\r\n0 102 102 -> 3 332 332\r\n"), 1);
    const std::string many = describeServerName(gates, ServerKind::Map, "0");
    EXPECT_NE(many.find("通往 3 盟重省 (3 处)"), std::string::npos) << many;
    EXPECT_EQ(many.find("330,330"), std::string::npos) << many;
    // A name that is not in the data gives an empty description.
    EXPECT_EQ(describeServerName(data, ServerKind::Item, "nothing"), "");
}

}  // namespace
}  // namespace ms
