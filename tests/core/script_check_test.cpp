// mirscript-cli check as a separate program: the listing for a copy of a real server tree
// (golden file), exit status, line and column counting, JSON Lines, bad usage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "shell_command.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out, err;
};

CliRun runCheck(const ms::test::TempDir& dir, const std::string& args) {
    using ms::test::shellPath;
    std::string command = ms::test::inFolder(dir.path()) +
                          shellPath(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") + " check --data " +
                          shellPath(MIRSCRIPT_BIN_DIR) + " --engine 2 " + args + " > stdout 2> stderr";
    CliRun r;
    r.status = ms::test::runShell(command);
    r.out = ms::readFileOrEmpty(dir.file("stdout"));
    r.err = ms::readFileOrEmpty(dir.file("stderr"));
    return r;
}

TEST(ScriptCheck, GoldenListingForARealTree) {
    const fs::path source = fs::path(MIRSCRIPT_FIXTURES) / "MirServerNew";
    if (!fs::is_directory(source)) GTEST_SKIP() << "real fixtures not present";
    ms::test::TempDir dir;
    fs::copy(source, fs::path(dir.path()) / "MirServerNew", fs::copy_options::recursive);
    CliRun r = runCheck(dir, "MirServerNew/Mir200/Envir");
    const std::string golden =
        ms::readFileOrEmpty(std::string(MIRSCRIPT_TEST_DATA) + "/check/MirServerNew.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(r.out, golden);
    EXPECT_EQ(r.status, 1);
}

TEST(ScriptCheck, LinesAndColumnsAsTheEditorCountsThem) {
    ms::test::TempDir dir;
    // A lone CR, then CR LF, then a lone LF: the bad target sits on editor line 4, after two
    // two-byte characters (column 4 counted in characters, 1-based).
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\rx\r\ny\n\xb7\xb5\xbb\xd8<x/@nowhere>\r\n");
    CliRun r = runCheck(dir, "Envir/Market_Def/a-3.txt");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Envir/Market_Def/a-3.txt:4:6: error: 标签 @NOWHERE 不存在 [undefined-label]");
    EXPECT_EQ(r.status, 1);
}

TEST(ScriptCheck, CallsAreFollowedInsideTheRoot) {
    ms::test::TempDir dir;
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n#CALL [sub\\B.TXT] @entry\r\n[@back]\r\nok\r\n"
                                          "#CALL [sub\\gone.txt] @x\r\n");
    dir.write("Envir/QuestDiary/Sub/b.txt", "[@entry]\r\n{\r\n<ok/@back>\r\n}\r\n");
    CliRun r = runCheck(dir, "--format json Envir");
    auto line = [](const std::string& path, int l, int c, const std::string& message) {
        return "{\"path\":\"" + path + "\",\"line\":" + std::to_string(l) +
               ",\"column\":" + std::to_string(c) + ",\"severity\":\"error\",\"message\":\"" + message +
               "\",\"code\":\"missing-file\"}\n";
    };
    // The caller's labels serve the called file's button and the call uses the called label;
    // only the call that leads nowhere and the quick-open files the root lacks are reported.
    EXPECT_EQ(r.out,
              line("Envir/MapQuest_def/QManage.txt", 1, 1, "找不到文件 MapQuest_def/QManage.txt") +
                  line("Envir/Market_Def/QFunction-0.txt", 1, 1, "找不到文件 Market_Def/QFunction-0.txt") +
                  line("Envir/Market_Def/a-3.txt", 5, 8, "找不到文件 sub\\\\gone.txt") +
                  line("Envir/Merchant.txt", 1, 1, "找不到文件 Merchant.txt"));
    EXPECT_EQ(r.status, 1);
}

TEST(ScriptCheck, CleanFileExitsZeroAndBadUsageTwo) {
    ms::test::TempDir dir;
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n<\xb9\xd8\xb1\xd5/@exit>\r\n");
    CliRun r = runCheck(dir, "Envir/Market_Def/a-3.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "检查了 1 个文件: 0 个错误, 0 个警告, 0 个提示\n");
    EXPECT_EQ(runCheck(dir, "--format xml Envir").status, 2);
    EXPECT_EQ(runCheck(dir, "").status, 2);
    EXPECT_EQ(runCheck(dir, "Envir/none.txt").status, 2);
}

TEST(ScriptCheck, NonGbkFileGetsANote) {
    ms::test::TempDir dir;
    dir.write("Envir/Market_Def/u-3.txt", "[@main]\r\n\xe4\xbd\xa0\xe5\xa5\xbd <\xe5\x85\xb3/@exit>\r\n");
    CliRun r = runCheck(dir, "Envir/Market_Def/u-3.txt");
    EXPECT_NE(r.out.find("u-3.txt:1:1: note: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[not-gbk]"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
