// mirscript-cli check as a separate program: the listing for a copy of a real server tree
// (golden file), exit status, line and column counting, JSON Lines, bad usage.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "script/tree_index.h"
#include "shell_command.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out, err;
};

// asNobody: run as the unprivileged user (the folder and the output files are opened to it).
CliRun runCheck(const ms::test::TempDir& dir, const std::string& args, bool asNobody = false) {
    using ms::test::shellPath;
#ifdef _WIN32
    const std::string timeout;
#else
    const std::string timeout = "timeout 30 ";  // a read that blocks fails the test, not the suite
#endif
    std::string command = ms::test::inFolder(dir.path()) + timeout +
                          shellPath(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") + " check --data " +
                          shellPath(MIRSCRIPT_BIN_DIR) + " --engine 2 " + args + " > stdout 2> stderr";
    CliRun r;
#ifndef _WIN32
    if (asNobody) {
        for (const char* name : {"stdout", "stderr"}) {
            dir.write(name, "");
            ::chmod(dir.file(name).c_str(), 0666);
        }
        ::chmod(dir.path().c_str(), 0755);
        r.status = ms::test::runAsNobody(command);
    } else
#endif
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

// The engine opens the Envir folder + "QuestDiary\" + the path through Windows, which takes "."
// and ".." away by the text: such calls reach the file. A call that climbs out of the root leads
// where the check cannot see, so it is neither missing nor judged.
TEST(ScriptCheck, CallsWithDotSegmentsReachTheirFile) {
    ms::test::TempDir dir;
    dir.write(
        "Envir/Market_Def/a-3.txt",
        "[@main]\r\n#CALL [.\\B.txt] @b\r\n#CALL [sub\\..\\B.txt] @b\r\n#CALL [\\x\\.\\..\\b.TXT] @b\r\n"
        "#CALL [..\\Market_Def\\c.txt] @c\r\n#CALL [..\\..\\outside.txt] @o\r\n"
        "#CALL [sub\\..\\gone.txt] @g\r\n");
    dir.write("Envir/QuestDiary/B.txt", "[@b]\r\n{\r\nok\r\n}\r\n");
    dir.write("Envir/Market_Def/c.txt", "[@c]\r\n{\r\nok\r\n}\r\n");
    CliRun r = runCheck(dir, "Envir/Market_Def/a-3.txt");
    EXPECT_EQ(r.out, "Envir/Market_Def/a-3.txt:7:8: error: 找不到文件 sub\\..\\gone.txt [missing-file]\n"
                     "检查了 1 个文件: 1 个错误, 0 个警告, 0 个提示\n");
    EXPECT_EQ(r.status, 1);
}

// A file outside any Envir is checked on its own: nothing else below its folder is read, so the
// QuestDiary beside it is not taken for the tree its calls lead into (they are not judged).
TEST(ScriptCheck, FileOutsideATreeIsCheckedOnItsOwn) {
    ms::test::TempDir dir;
    dir.write("copy/a.txt", "[@main]\r\n#CALL [b.txt] @nowhere\r\n#CALL [gone.txt] @x\r\n");
    dir.write("copy/QuestDiary/b.txt", "[@elsewhere]\r\n");
    dir.write("copy/deep/er/c.txt", "[@c]\r\n[@c]\r\n");
    CliRun r = runCheck(dir, "copy/a.txt");
    EXPECT_EQ(r.out, "检查了 1 个文件: 0 个错误, 0 个警告, 0 个提示\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Inside a tree the same calls are judged.
    dir.write("Envir/Market_Def/a.txt", "[@main]\r\n#CALL [b.txt] @nowhere\r\n");
    dir.write("Envir/QuestDiary/b.txt", "[@elsewhere]\r\n");
    r = runCheck(dir, "Envir/Market_Def/a.txt");
    EXPECT_NE(r.out.find("a.txt:2:"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1);
}

// A file that cannot be read is named on standard error and the check ends with status 4; it is
// never one more file checked with no problems. Nothing waits on a FIFO.
TEST(ScriptCheck, UnreadableFileIsReportedWithTheInputOutputStatus) {
    ms::test::TempDir dir;
    dir.write("Envir/Market_Def/good-3.txt", "[@main]\r\n");
    for (const char* name : {"Envir/Market_Def/big-3.txt", "loose/big.txt"})
        std::filesystem::resize_file(dir.write(name, ""), ms::kMaxScriptFileBytes + 1);  // sparse
    // Every label costs the check memory of its own: past the cap the file is not read at all.
    auto labels = [](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += "[@" + std::to_string(i) + "]\n";
        return text;
    };
    dir.write("loose/many.txt", labels(ms::kMaxScriptLabels + 1));
    dir.write("loose/enough.txt", ";mirscript-disable unused-label\n" + labels(ms::kMaxScriptLabels));
    struct Row {
        const char* name;
        std::string args;
        const char* says;
        const char* summary;
    } rows[] = {
        {"TooLarge", "Envir/Market_Def/big-3.txt", "Envir/Market_Def/big-3.txt: is larger than 64 MiB",
         "检查了 0 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取\n"},
        {"TooLargeInAFolder", "Envir/Market_Def", "Envir/Market_Def/big-3.txt: is larger than 64 MiB",
         "检查了 1 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取\n"},
        {"TooLargeOutsideATree", "loose/big.txt", "loose/big.txt: is larger than 64 MiB",
         "检查了 0 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取\n"},
        {"TooManyLabels", "loose/enough.txt loose/many.txt", "loose/many.txt: holds more than 200000 labels",
         "检查了 1 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取\n"},
#ifndef _WIN32
        {"Fifo", "fifo.txt", "fifo.txt: is not a regular file", "检查了 0 个文件"},
        {"FifoInATree", "Envir/Market_Def/fifo-3.txt", "fifo-3.txt: is not a regular file",
         "检查了 0 个文件"},
        {"Device", "/dev/zero", "/dev/zero: is not a regular file", "检查了 0 个文件"},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir.file("Envir/Market_Def/fifo-3.txt").c_str(), 0644), 0);
#endif
    for (const Row& row : rows) {
        CliRun r = runCheck(dir, row.args);
        EXPECT_EQ(r.status, 4) << row.name << ": " << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.name << ": " << r.err;
        EXPECT_NE(r.out.find(row.summary), std::string::npos) << row.name << ": " << r.out;
    }
}

TEST(ScriptCheck, FileOrFolderWithoutReadPermissionIsReportedNotChecked) {
    const std::string why = ms::test::unprivilegedUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
#ifndef _WIN32
    ms::test::TempDir dir;
    dir.write("Envir/Market_Def/open-3.txt", "[@main]\r\n");
    dir.write("Envir/Market_Def/shut-3.txt", "[@main]\r\n");
    dir.write("Envir/Market_Def/hidden/x-3.txt", "[@main]\r\n");
    for (const char* folder : {"Envir", "Envir/Market_Def"}) ::chmod(dir.file(folder).c_str(), 0755);
    ::chmod(dir.file("Envir/Market_Def/hidden").c_str(), 0700);
    ::chmod(dir.file("Envir/Market_Def/open-3.txt").c_str(), 0644);
    ::chmod(dir.file("Envir/Market_Def/shut-3.txt").c_str(), 0600);
    const std::string shutFile = "Envir/Market_Def/shut-3.txt: Permission denied";
    const std::string shutFolder = "Envir/Market_Def/hidden: cannot read this folder (Permission denied)";
    struct Row {
        const char* target;
        std::string err, summary;
    } rows[] = {
        {"Envir/Market_Def/shut-3.txt", "mirscript-cli: " + shutFile + "\n",
         "检查了 0 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取\n"},
        {"Envir/Market_Def", "mirscript-cli: " + shutFile + "\nmirscript-cli: " + shutFolder + "\n",
         "检查了 1 个文件: 0 个错误, 0 个警告, 0 个提示, 1 个文件无法读取, 1 个文件夹无法读取\n"},
    };
    for (const Row& row : rows) {
        CliRun r = runCheck(dir, row.target, true);
        EXPECT_EQ(r.status, 4) << row.target << ": " << r.err;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << row.target << ": " << r.err;
        EXPECT_EQ(r.out, row.summary) << row.target;
    }
#endif
}

}  // namespace
