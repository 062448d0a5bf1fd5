// mirscript-cli data, and check against the server's data, run as a separate program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "shell_command.h"
#include "temp_dir.h"
#include <nlohmann/json.hpp>

namespace ms {
namespace {

namespace fs = std::filesystem;

const std::string kPotion = "\xBD\xF0\xB4\xB4\xD2\xA9";  // 金创药
const std::string kTypo = "\xBD\xF0\xB4\xB4";            // 金创

class ServerDataCli : public testing::Test {
protected:
    // Builds a small server tree in a temporary folder: the command table in data/data2, and under
    // server the map, monster, merchant and item lists plus one shop script, each holding the
    // problems the tests expect.
    void SetUp() override {
        dir_ = test::makeTempFolder("mirscript-data-cli-");
        ASSERT_FALSE(dir_.empty());
        // Command text with the kind and signature fields the typed parameters come from.
        const std::string text =
            "GWP&!GIVE&!x&!x&!action&!\xCE\xEF\xC6\xB7\xC3\xFB:item \xCA\xFD\xC1\xBF:number!%&"
            "DTYD&!MAPMOVE&!x&!x&!action&!\xB5\xD8\xCD\xBC\xBA\xC5:map X:number Y:number!%&";
        fs::create_directories(dir_ + "/data");
        // The table is compressed and then encrypted with the default password. GIVE's first
        // parameter is typed item and MAPMOVE's is typed map, which is what lets check find
        // unknown items and maps in the script.
        ASSERT_TRUE(writeFileAtomic(dir_ + "/data/data2",
                                    encryptBlock(packCompressed(text), kDefaultCommandPassword)));
        const std::string envir = dir_ + "/server/Mir200/Envir";
        fs::create_directories(envir + "/Market_Def");
        fs::create_directories(dir_ + "/server/Mud2/DB");
        ASSERT_TRUE(
            writeFileAtomic(envir + "/MapInfo.txt", "[0 town]\n[3 field]\n0 1 1 -> 3 2 2\n0 1 2 -> 7 2 2\n"));
        // The second MonGen row and the second Merchant row stand on maps 8 and 5, and neither map
        // is defined.
        ASSERT_TRUE(writeFileAtomic(envir + "/MonGen.txt", "3 10 10 deer 5 5 1\n8 1 1 deer 1 1 1\n"));
        ASSERT_TRUE(writeFileAtomic(envir + "/Merchant.txt", "shop 0 1 1 shop 0 1\nshop 5 1 1 shop 0 1\n"));
        ASSERT_TRUE(writeFileAtomic(dir_ + "/server/Mud2/DB/stditems.txt", "1;" + kPotion + ";0;\n"));
        ASSERT_TRUE(writeFileAtomic(envir + "/Market_Def/shop-0.txt",
                                    "[@main]\n#ACT\nGIVE " + kPotion + " 1\nGIVE " + kTypo +
                                        " 1\nMAPMOVE 4 1 1\nMAPMOVE 3 1 1\n"));
    }
    void TearDown() override { test::removeFolderTree(dir_); }

    struct Run {
        int status = -1;
        std::string out, err;
    };
    // Runs the built CLI from inside dir_, so relative paths in args resolve there, and sends
    // stdout and stderr to files that are read back afterwards; status is whatever runShell
    // returns.
    Run run(const std::string& args) {
        const std::string command =
            test::inFolder(dir_) + test::shellPath(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") + " " +
            args + " > " + test::shellPath(dir_ + "/stdout") + " 2> " + test::shellPath(dir_ + "/stderr");
        Run r;
        r.status = test::runShell(command);
        r.out = readFileOrEmpty(dir_ + "/stdout");
        r.err = readFileOrEmpty(dir_ + "/stderr");
        return r;
    }
    // "code file:line" of each problem, from the JSON listing, sorted.
    static std::vector<std::string> problems(const std::string& lines) {
        std::vector<std::string> out;
        for (size_t start = 0; start < lines.size();) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            // Parsing without exceptions yields a discarded value for a line that is not JSON, and
            // is_object then skips it.
            const auto j = nlohmann::json::parse(lines.substr(start, end - start), nullptr, false);
            if (j.is_object())
                out.push_back(j.value("code", "") + " " + fs::path(j.value("path", "")).filename().string() +
                              ":" + std::to_string(j.value("line", 0)));
            start = end + 1;
        }
        // Sorting makes the comparison independent of the order in which the CLI reports files.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir_;
};

TEST_F(ServerDataCli, CheckReportsNamesTheServerLacksWhereTheyStand) {
    // Merchant.txt's second row names a script that is not there: that is another check's business.
    const std::string args = "check --format json --data data --engine 2 --disable missing-file ";
    Run r = run(args + "server/Mir200/Envir");
    const std::vector<std::string> all = {"broken-map-link MapInfo.txt:4", "unknown-item shop-0.txt:4",
                                          "unknown-map Merchant.txt:2", "unknown-map MonGen.txt:2",
                                          "unknown-map shop-0.txt:5"};
    EXPECT_EQ(problems(r.out), all) << r.out << r.err;
    // All five findings are warnings, so the exit status stays 0; raising unknown-item to error
    // below turns it into 1.
    EXPECT_EQ(r.status, 0) << r.err;  // warnings

    r = run(args + "--disable unknown-map --severity unknown-item=error server/Mir200/Envir");
    const std::vector<std::string> some = {"broken-map-link MapInfo.txt:4", "unknown-item shop-0.txt:4"};
    EXPECT_EQ(problems(r.out), some) << r.out;
    EXPECT_EQ(r.status, 1);

    // One script: its own names only.
    r = run(args + "server/Mir200/Envir/Market_Def/shop-0.txt");
    // Given a single script, check leaves the list files alone, so only the two problems in
    // shop-0.txt remain.
    const std::vector<std::string> one = {"unknown-item shop-0.txt:4", "unknown-map shop-0.txt:5"};
    EXPECT_EQ(problems(r.out), one) << r.out;
}

TEST_F(ServerDataCli, DataListsWhatWasReadAndWhatWasNot) {
    // --uses adds counts of how the script's names fared. The item table holds one name and the
    // script uses one unknown item, the maps 0 and 3 are counted with two links, and with no
    // monster source monsters stay unknown. The two unknown uses are kTypo and map 4.
    Run r = run("data --format json --uses --data data --engine 2 server");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["kinds"]["item"]["count"], 1);
    EXPECT_EQ(j["kinds"]["map"]["count"], 2);
    EXPECT_EQ(j["kinds"]["monster"]["known"], false);
    EXPECT_EQ(j["kinds"]["item"]["uses"]["unknown"], 1);
    EXPECT_EQ(j["kinds"]["map"]["uses"]["known"], 1);
    EXPECT_EQ(j["links"], 2);
    EXPECT_EQ(j["unknownUses"].size(), 2u);

    // A Monster.DB that is not a Paradox table makes data exit with 1 and name both the file and
    // the format in its output.
    ASSERT_TRUE(writeFileAtomic(dir_ + "/server/Mud2/DB/Monster.DB", "not a table"));
    r = run("data server/Mir200/Envir");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Monster.DB: Paradox"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ms
