// The server data model (items, monsters, maps, magic, lists) and the checks of scripts and lists
// against it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "server/server_checks.h"
#include "temp_dir.h"

#ifdef MIRSCRIPT_HAVE_SQLITE
#include <sqlite3.h>
#endif
#ifdef MIRSCRIPT_HAVE_PXLIB
// pxlib's header declares its functions without C linkage of their own.
extern "C" {
#include <paradox.h>
}
#endif

namespace ms {
namespace {

namespace fs = std::filesystem;

// GBK spellings used below.
const std::string kPotion = "\xBD\xF0\xB4\xB4\xD2\xA9(\xD0\xA1\xC1\xBF)";  // 金创药(小量)
const std::string kPotionTypo = "\xBD\xF0\xB4\xB4\xD2\xA9(\xD0\xA1)";      // 金创药(小)
const std::string kChicken = "\xBC\xA6";                                   // 鸡
const std::string kDeer = "\xC2\xB9";                                      // 鹿
const std::string kFireball = "\xBB\xF0\xC7\xF2\xCA\xF5";                  // 火球术
const std::string kGold = "\xBD\xF0\xB1\xD2";                              // 金币
const std::string kBichi = "\xB1\xC8\xC6\xE6";                             // 比奇

// Keeps each problem the checks report as a Diagnostic, copying its code and message into strings
// of its own.
struct Collect : ProblemSink {
    std::vector<Diagnostic> got;
    void add(const ProblemView& p) override {
        got.push_back({std::string(p.code), p.severity, p.line, p.column, p.length, std::string(p.message)});
    }
};

// Command records with only the kind and signature filled in, enough for NameParameters to find
// which arguments name items, maps and other server names. MONGEN and ADDSKILL type their first
// parameter as text, yet the script test expects unknown-monster and unknown-magic from them while
// SENDMSG's text draws no report, so the kind does not come from the type alone.
NameParameters parameters() {
    std::vector<CommandRecord> records = {
        {"", "GIVE", "", "", 0, "action",
         "\xCE\xEF\xC6\xB7\xC3\xFB:item \xCA\xFD\xC1\xBF:number"},  // 物品名 数量
        {"", "MAPMOVE", "", "", 0, "action", "\xB5\xD8\xCD\xBC\xBA\xC5:map X:number Y:number"},  // 地图号
        {"", "MONGEN", "", "", 0, "action",
         "\xB9\xD6\xCE\xEF\xC3\xFB:text \xCA\xFD\xC1\xBF:number \xB7\xB6\xCE\xA7:number"},  // 怪物名 数量
                                                                                            // 范围
        {"", "ADDSKILL", "", "", 0, "action",
         "\xBC\xBC\xC4\xDC\xC3\xFB:text \xB5\xC8\xBC\xB6:number"},  // 技能名 等级
        {"", "SENDMSG", "", "", 0, "action", "\xC0\xE0\xD0\xCD:number \xC4\xDA\xC8\xDD:text"},  // 类型 内容
    };
    return NameParameters::fromRecords(records);
}

// Items kPotion and Ring, the monster kChicken and the magic kFireball, each tagged with its
// source index and line, plus maps 0 and D001 read from a two-line MapInfo.
ServerData knownData() {
    ServerData data;
    const int items = data.addSource("StdItems.DB", "StdItems.DB");
    const int monsters = data.addSource("Monster.DB", "Monster.DB");
    const int magic = data.addSource("Magic.DB", "Magic.DB");
    const int maps = data.addSource("MapInfo.txt", "MapInfo.txt");
    data.addEntry(ServerKind::Item, {kPotion, "", {}, items, 1});
    data.addEntry(ServerKind::Item, {"Ring", "", {}, items, 2});
    data.addEntry(ServerKind::Monster, {kChicken, "", {}, monsters, 1});
    data.addEntry(ServerKind::Magic, {kFireball, "", {}, magic, 1});
    // Only kinds marked known are judged, and AMissingSourceJudgesNothing shows that an unmarked
    // kind draws no report. Maps need no mark here, since MapInfoMapsAndConnections asserts that
    // readMapInfo alone makes them known.
    for (ServerKind k : {ServerKind::Item, ServerKind::Monster, ServerKind::Magic}) data.setKnown(k);
    data.readMapInfo("[0 " + kBichi + "]\n[D001 x] FIGHT\n", maps);
    return data;
}

// Splits on LF alone into lines numbered from 0. Because start may reach the size, text ending in
// a newline gets a final empty line. The lambda hands the checker views into lines, which outlives
// the call.
std::vector<Diagnostic> check(const std::string& script, const ServerData& data) {
    std::vector<std::string> lines;
    for (size_t start = 0; start <= script.size();) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        lines.push_back(script.substr(start, end - start));
        start = end + 1;
    }
    Collect sink;
    diagnoseScriptNames(
        static_cast<int>(lines.size()),
        [&](int n) { return std::string_view(lines[static_cast<size_t>(n)]); }, parameters(), data, sink);
    return sink.got;
}

TEST(ServerNames, CompareAsTheEngineCompares) {
    // Delphi's CompareText folds the bytes a..z and nothing else: trail bytes of a double-byte
    // character in that range fold too, full-width letters stay apart.
    struct Row {
        const char* name;
        std::string a, b;
        bool same;
    } rows[] = {
        {"letter case", "WoomaHorn", "WOOMAHORN", true},
        {"Chinese bytes", kPotion, kPotion, true},
        {"a different spelling", kPotion, kPotionTypo, false},
        {"a trail byte in a..z", "\xB0\x61", "\xB0\x41", true},
        {"full-width against ASCII", "\xA3\xC1", "A", false},  // Ａ
        {"full-width letter case", "\xA3\xC1", "\xA3\xE1", false},
        {"a trailing blank", "Ring", "Ring ", false},
    };
    for (const Row& r : rows) EXPECT_EQ(nameKey(r.a) == nameKey(r.b), r.same) << r.name;
}

TEST(ServerNames, MapInfoMapsAndConnections) {
    ServerData data;
    const int s = data.addSource("MapInfo.txt", "MapInfo.txt");
    data.readMapInfo(";comment\r\n"
                     "[0 " +
                         kBichi +
                         "] SAFE\r\n"
                         "[0150|0 reused] FIGHT\r\n"
                         "[\"D2\" ignored\r\n"
                         "loadmapinfo more.txt\r\n"
                         "\r\n"
                         "0   346 186  -> 0150    11 41\r\n"
                         "20122  12 43    -> 0      348 188\r\n"
                         "0,1,2 ->9999,3,4\r\n",
                     s);
    ASSERT_TRUE(data.knows(ServerKind::Map));
    ASSERT_EQ(data.entries(ServerKind::Map).size(), 3u);
    EXPECT_EQ(data.find(ServerKind::Map, "0")->title, kBichi);
    EXPECT_EQ(data.find(ServerKind::Map, "0")->line, 2);
    EXPECT_NE(data.find(ServerKind::Map, "0150"), nullptr);
    ASSERT_EQ(data.links().size(), 3u);
    EXPECT_EQ(data.links()[0].to, "0150");
    EXPECT_EQ(data.links()[0].toY, 41);
    EXPECT_EQ(data.links()[2].to, "9999");
    EXPECT_EQ(data.links()[2].toX, 3);

    // Only link ends that name no known map are reported, with lines counted from 0: row 7 leaves
    // from 20122 and row 8 leads to 9999.
    const std::vector<FileDiagnostic> found = diagnoseServerLists(data);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].diagnostic.code, "broken-map-link");
    EXPECT_EQ(found[0].diagnostic.line, 7);  // 20122 is no map
    EXPECT_EQ(found[1].diagnostic.line, 8);  // 9999 is none either
    EXPECT_NE(found[1].diagnostic.message.find("9999"), std::string::npos);
}

TEST(ServerNames, ListRowsOnUnknownMaps) {
    ServerData data = knownData();
    const int gen = data.addSource("MonGen.txt", "MonGen.txt");
    const int npcs = data.addSource("Npcs.txt", "Npcs.txt");
    const int merchants = data.addSource("Merchant.txt", "Merchant.txt");
    // A title left without ';' is no row: the engine skips a row without a monster.
    data.readPlacedRows("0 100 100 " + kChicken + " 50 10 1\n;D404 1 1 x 1 1 1\nD404 1 1 " + kDeer +
                            " 1 1 1\n" + kBichi + "\n",
                        gen, data.monGenRows(), 0, 3, 4);
    data.readPlacedRows("name 0 D001 1 1 0 1\nname 0 d001 1 1 0 1\nname 0 E7 1 1 0 1\nname 0 E8\n", npcs,
                        data.npcRows(), 2, 0, 7);
    data.readPlacedRows("shop  E7  1 1 name 0 1\n", merchants, data.merchantRows(), 1, 4, 7);

    std::vector<std::pair<std::string, int>> where;
    for (const FileDiagnostic& f : diagnoseServerLists(data)) {
        EXPECT_EQ(f.diagnostic.code, "unknown-map");
        where.emplace_back(f.path, f.diagnostic.line);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"MonGen.txt", 2}, {"Npcs.txt", 2}, {"Merchant.txt", 0}};
    EXPECT_EQ(where, expected);
}

TEST(ServerNames, PlantedMisspellingsAreFoundAtTheirLine) {
    const std::string script = "[@main]\n"  // 0
                               "#IF\n"      // 1
                               "#ACT\n"     // 2
                               "GIVE " +
                               kPotion +
                               " 1\n"  // 3 known
                               "GIVE " +
                               kPotionTypo +
                               " 1\n"           // 4 typo
                               "give ring 1\n"  // 5 known in any letter case
                               "GIVE " +
                               kGold +
                               " 100\n"                     // 6 gold is no table item
                               "GIVE <$STR(S1)> 1\n"        // 7 resolved at run time
                               "GIVE S12 1 ; a variable\n"  // 8
                               "MAPMOVE 9999 100 100\n"     // 9 no such map
                               "MAPMOVE D001 1 1\n"         // 10
                               "MONGEN " +
                               kDeer +
                               " 1 1\n"  // 11 no such monster
                               "ADDSKILL " +
                               kFireball +
                               "X 3\n"  // 12 no such magic
                               "SENDMSG 0 " +
                               kPotionTypo +
                               "\n"      // 13 text, not an item
                               "#SAY\n"  // 14
                               "GIVE " +
                               kPotionTypo + " 1\n";  // 15 dialog text
    std::vector<std::pair<std::string, int>> got;
    for (const Diagnostic& d : check(script, knownData())) {
        got.emplace_back(d.code, d.line);
        EXPECT_EQ(d.severity, Severity::Warning);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"unknown-item", 4}, {"unknown-map", 9}, {"unknown-monster", 11}, {"unknown-magic", 12}};
    EXPECT_EQ(got, expected);
    // The two spaces after GIVE put the name at column 6. Its length of 6 counts the characters of
    // kPotionTypo, which takes ten bytes in GBK.
    const std::vector<Diagnostic> first = check("#ACT\nGIVE  " + kPotionTypo + " 1", knownData());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].column, 6);
    EXPECT_EQ(first[0].length, 6);  // characters, not bytes
}

// With an empty ServerData no kind is known, so neither the script nor the lists are judged,
// however wrong the names are.
TEST(ServerNames, AMissingSourceJudgesNothing) {
    ServerData data;
    const std::string script = "#ACT\nGIVE " + kPotionTypo + " 1\nMAPMOVE 9999 1 1\nMONGEN x 1 1\n";
    EXPECT_TRUE(check(script, data).empty());
    EXPECT_TRUE(diagnoseServerLists(data).empty());
}

// ServerData::load gets only the Envir folder; the fixture lays out Mir200/Envir and Mud2/DB side
// by side, and the tests rely on load finding the DB tables from there.
class ServerDataTree : public testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeTempFolder("mirscript-server-data-");
        ASSERT_FALSE(dir_.empty());
        envir_ = dir_ + "/Mir200/Envir";
        db_ = dir_ + "/Mud2/DB";
        fs::create_directories(envir_ + "/MonItems");
        fs::create_directories(db_);
    }
    void TearDown() override { test::removeFolderTree(dir_); }
    std::string dir_, envir_, db_;
};

// Only text sources are used: stditems.txt and monster.txt make items and monsters known, while
// the lack of any magic source leaves magic unknown. The MonItems file named after kChicken counts
// as one file with one row, because the ; line is left out.
TEST_F(ServerDataTree, ReadsTheTextSourcesAndExports) {
    ASSERT_TRUE(writeFileAtomic(envir_ + "/MapInfo.txt", "[0 " + kBichi + "]\n"));
    ASSERT_TRUE(writeFileAtomic(envir_ + "/MonGen.txt", "0 1 1 " + kChicken + " 1 1 1\n"));
    ASSERT_TRUE(writeFileAtomic(envir_ + "/MonItems/" + kChicken + ".txt", "1/10 " + kPotion + "\n;x\n"));
    ASSERT_TRUE(writeFileAtomic(db_ + "/stditems.txt", "0;" + kGold + ";41;\n1;" + kPotion + ";0;\n"));
    ASSERT_TRUE(writeFileAtomic(db_ + "/monster.txt", kChicken + ";51;11;\n"));
    const ServerData data = ServerData::load(envir_);
    EXPECT_TRUE(data.problems().empty());
    EXPECT_TRUE(data.knows(ServerKind::Item));
    EXPECT_TRUE(data.knows(ServerKind::Monster));
    EXPECT_FALSE(data.knows(ServerKind::Magic));  // no magic.txt, no Magic.DB
    EXPECT_NE(data.find(ServerKind::Item, kPotion), nullptr);
    EXPECT_NE(data.find(ServerKind::Monster, kChicken), nullptr);
    EXPECT_EQ(data.monGen().size(), 1u);
    EXPECT_EQ(data.monItemFiles(), 1);
    EXPECT_EQ(data.monItemRows(), 1);
}

TEST_F(ServerDataTree, BadSourcesGetAClearMessage) {
    // UTF-8 where the engine reads GBK.
    ASSERT_TRUE(writeFileAtomic(envir_ + "/MapInfo.txt", "[0 \xE6\xAF\x94\xE5\xA5\x87]\n"));
    // Larger than any real list: refused before it is read (the file is sparse).
    ASSERT_TRUE(writeFileAtomic(envir_ + "/MonGen.txt", "x"));
    fs::resize_file(envir_ + "/MonGen.txt", kMaxServerDataFileBytes + 1);
    // Not a Paradox table at all.
    ASSERT_TRUE(writeFileAtomic(db_ + "/Magic.DB", std::string(200, 'x')));
    // Three problems come back in the order MapInfo, MonGen, Magic.DB, and the failed sources add
    // nothing: magic stays unknown and no MonGen rows are read.
    const ServerData data = ServerData::load(envir_);
    std::vector<std::string> messages;
    for (const DataProblem& p : data.problems())
        messages.push_back(fs::path(p.path).filename().string() + ": " + p.message);
    ASSERT_EQ(messages.size(), 3u) << testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("MapInfo.txt: \xE6\x96\x87\xE4\xBB\xB6\xE6\x98\xAF UTF-8"),
              std::string::npos);  // 文件是
    EXPECT_NE(messages[1].find("MonGen.txt: \xE6\x96\x87\xE4\xBB\xB6\xE8\xBF\x87\xE5\xA4\xA7"),
              std::string::npos);  // 文件过大
    EXPECT_NE(messages[2].find("Magic.DB: Paradox"), std::string::npos);
    EXPECT_FALSE(data.knows(ServerKind::Magic));
    EXPECT_TRUE(data.monGen().empty());
}

#ifdef MIRSCRIPT_HAVE_PXLIB
// A Paradox table as the engines' Monster.DB has it: Name (alpha), Race and Lvl (short), Exp (long).
void writeMonsterTable(const std::string& path, const std::vector<std::pair<std::string, int>>& rows) {
    pxdoc_t* doc = PX_new();
    const int n = 4;
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, n * sizeof(pxfield_t), "fields"));
    const char* names[] = {"Name", "Race", "Lvl", "Exp"};
    const char types[] = {pxfAlpha, pxfShort, pxfShort, pxfLong};
    const int lengths[] = {14, 2, 2, 4};
    for (int i = 0; i < n; ++i) {
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, std::strlen(names[i]) + 1, "name"));
        std::strcpy(fields[i].px_fname, names[i]);
        fields[i].px_ftype = types[i];
        fields[i].px_flen = lengths[i];
        fields[i].px_fdc = 0;
    }
    ASSERT_EQ(PX_create_file(doc, fields, n, path.c_str(), pxfFileTypNonIndexDB), 0);
    // The field widths 14, 2, 2 and 4 add up to this 22-byte record, and each value is written at
    // its running offset: 14, 16 and 18.
    std::vector<char> record(22);
    for (const auto& [name, level] : rows) {
        std::fill(record.begin(), record.end(), 0);
        std::string padded = name;
        PX_put_data_alpha(doc, record.data(), 14, padded.data());
        // Race is 11 in every row and Exp is ten times the level, so the deer at level 12 reads
        // back as Lvl 12 and Exp 120.
        PX_put_data_short(doc, record.data() + 14, 2, 11);
        PX_put_data_short(doc, record.data() + 16, 2, static_cast<short>(level));
        PX_put_data_long(doc, record.data() + 18, 4, level * 10);
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
}

// The third row's name is not valid GBK; its entry is still kept, which makes three entries, and
// one problem mentions GBK.
TEST_F(ServerDataTree, ReadsParadoxTablesAndNamesDamagedOnes) {
    writeMonsterTable(db_ + "/Monster.DB", {{kChicken, 5}, {kDeer, 12}, {"\xFF\xFF", 1}});
    ServerData data = ServerData::load(envir_);
    ASSERT_TRUE(data.knows(ServerKind::Monster));
    ASSERT_EQ(data.entries(ServerKind::Monster).size(), 3u);
    const ServerEntry* deer = data.find(ServerKind::Monster, kDeer);
    ASSERT_NE(deer, nullptr);
    const std::vector<std::pair<std::string, int>> stats = {{"Race", 11}, {"Lvl", 12}, {"Exp", 120}};
    EXPECT_EQ(deer->stats, stats);
    ASSERT_EQ(data.problems().size(), 1u);  // the name that is not GBK
    EXPECT_NE(data.problems()[0].message.find("GBK"), std::string::npos);

    // Cut short: the header promises blocks the file does not have.
    std::string bytes;
    ASSERT_TRUE(readFileBytes(db_ + "/Monster.DB", bytes));
    // Dropping the last 100 bytes refuses the whole table, so monsters become unknown again and
    // one Paradox problem is left.
    ASSERT_TRUE(writeFileAtomic(db_ + "/Monster.DB", bytes.substr(0, bytes.size() - 100)));
    data = ServerData::load(envir_);
    EXPECT_FALSE(data.knows(ServerKind::Monster));
    ASSERT_EQ(data.problems().size(), 1u);
    EXPECT_NE(data.problems()[0].message.find("Paradox"), std::string::npos);
}
#endif

#if defined(MIRSCRIPT_HAVE_SQLITE) && defined(MIRSCRIPT_HAVE_PXLIB)
// With UseSqliteDB=1 the setup names Hero.db by a Windows path, yet the file created is hero.db in
// the test's DB folder, and load reads it. Its text is UTF-8 while the lookups use GBK constants.
// Finding kChicken but not kDeer shows the Paradox table was skipped, and RING finds Ring through
// letter-case folding, carrying StdMode 22.
TEST_F(ServerDataTree, ReadsTheSqliteFileSetupNames) {
    // The Paradox table beside it is stale: with UseSqliteDB=1 the engine never reads it.
    writeMonsterTable(db_ + "/Monster.DB", {{kDeer, 12}});
    ASSERT_TRUE(
        writeFileAtomic(dir_ + "/Mir200/!setup.txt",
                        "[Server]\r\nUseSqliteDB=1\r\nSqliteDBName=D:\\MirServer\\Mud2\\DB\\Hero.db\r\n"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((db_ + "/hero.db").c_str(), &db), SQLITE_OK);
    // 鸡 and 火球术 in UTF-8, as the file keeps its text.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE StdItems(Idx INTEGER, Name TEXT, StdMode INTEGER);"
                           "INSERT INTO StdItems VALUES(1, 'Ring', 22);"
                           "CREATE TABLE Monster(Name TEXT, Lvl INTEGER);"
                           "INSERT INTO Monster VALUES('\xE9\xB8\xA1', 5);"
                           "CREATE TABLE Magic(MagID INTEGER, MagName TEXT);"
                           "INSERT INTO Magic VALUES(1, '\xE7\x81\xAB\xE7\x90\x83\xE6\x9C\xAF');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ServerData data = ServerData::load(envir_);
    EXPECT_TRUE(data.problems().empty());
    EXPECT_NE(data.find(ServerKind::Monster, kChicken), nullptr);
    EXPECT_EQ(data.find(ServerKind::Monster, kDeer), nullptr);
    EXPECT_NE(data.find(ServerKind::Magic, kFireball), nullptr);
    ASSERT_NE(data.find(ServerKind::Item, "RING"), nullptr);
    EXPECT_EQ(data.find(ServerKind::Item, "RING")->stats,
              (std::vector<std::pair<std::string, int>>{{"StdMode", 22}}));

    // The file it names is not there: a message, and nothing judged.
    fs::remove(db_ + "/hero.db");
    data = ServerData::load(envir_);
    EXPECT_FALSE(data.knows(ServerKind::Monster));
    ASSERT_EQ(data.problems().size(), 1u);
    EXPECT_NE(data.problems()[0].message.find("SQLite"), std::string::npos);
}
#endif

}  // namespace
}  // namespace ms
