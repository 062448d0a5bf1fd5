/*
 * Tests the SAVEVAR save-path lookup and the line-end repair. Parameterised cases check how a
 * variable name is taken from a SAVEVAR HUMAN line and how declaredSavePath matches LOADVAR lines.
 * The ServerTree cases write a GBK login script under a temporary root whose folder names use
 * their own letter case, then drive insertVariableSavePath through a MemoryTextBuffer and a
 * LoginScriptCache. The expected texts show four things: the inserted path arrives in UTF-8, every
 * failure leaves the buffer as it was, a missing file is reported again on each call, and the
 * cache reads again when the file's time or the root changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/text_codec.h"
#include "editing/memory_text_buffer.h"
#include "script/line_end_repair.h"
#include "script/variable_lookup.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

// "数据" in GBK and UTF-8.
const char kDataGbk[] = "\xca\xfd\xbe\xdd";
const char kDataUtf8[] = "\xe6\x95\xb0\xe6\x8d\xae";

class ServerTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed and the test's name, so each test gets its
        // own folder. remove_all then clears anything left from an earlier run.
        root_ = fs::temp_directory_path() /
                ("ms-varlookup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the login script with the letter case a Windows server tree may have.
    void writeLoginScript(const std::string& gbk, const char* folders = "MIR200/envir/MAPQUEST_DEF",
                          const char* file = "qmanage.TXT") {
        // The default folder and file names differ in letter case from the path in the
        // read-failure message, so the lookup must find the script whatever its case.
        fs::create_directories(root_ / folders);
        // Binary mode writes the CRLFs and GBK bytes to disk unchanged.
        std::ofstream(root_ / folders / file, std::ios::binary) << gbk;
    }
    std::string root() const { return root_.string(); }

    fs::path root_;
};

struct NameCase {
    const char* name;
    const char* line;
    const char* variable;
};

class SavedVariableName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SavedVariableName, TakesWordAfterSaveCommand) {
    EXPECT_EQ(savedVariableName(GetParam().line), GetParam().variable);
}

// The cases show the rules. The name is upper-cased ("abc" gives "ABC") and the trailing CRLF is
// ignored. A two-byte GBK character stays whole, and extra blanks or a tab are skipped. A missing
// name gives "", and only the HUMAN form is read, so GLOBAL gives "".
INSTANTIATE_TEST_SUITE_P(Lines, SavedVariableName,
                         ::testing::Values(NameCase{"lower_case", "savevar human abc #xm\r\n", "ABC"},
                                           NameCase{"one_byte", "SAVEVAR HUMAN A #xm", "A"},
                                           NameCase{"double_byte", "SAVEVAR HUMAN \xca\xfd #xm", "\xca\xfd"},
                                           NameCase{"extra_blanks", "SAVEVAR HUMAN   N1\t#xm", "N1"},
                                           NameCase{"no_name", "SAVEVAR HUMAN #xm\r\n", ""},
                                           NameCase{"other_command", "SAVEVAR GLOBAL N #xm", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The match is case-insensitive ("AB" finds "ab"). The result runs from the blank before the path
// through ".txt", and "tail" is dropped. A LOADVAR line for X with no ".txt" still sets declared
// but yields "". An absent Z clears declared.
TEST(DeclaredSavePath, TakesPathThroughTxtOnItsLine) {
    std::string script = std::string("LOADVAR HUMAN  ab ..\\QuestDiary\\") + kDataGbk +
                         ".txt tail\r\nLOADVAR HUMAN X ..\\none\r\nLOADVAR HUMAN Y ..\\y.txt\r\n";
    bool declared = false;
    EXPECT_EQ(declaredSavePath(script, "AB", &declared),
              std::string(" ..\\QuestDiary\\") + kDataGbk + ".txt");
    EXPECT_TRUE(declared);
    EXPECT_EQ(declaredSavePath(script, "X", &declared), "");
    EXPECT_TRUE(declared);
    EXPECT_EQ(declaredSavePath(script, "Z", &declared), "");
    EXPECT_FALSE(declared);
}

// "A" must not match the earlier "AB" line, and a null declared pointer is accepted.
TEST(DeclaredSavePath, NameMustMatchWhole) {
    std::string script = "LOADVAR HUMAN AB ..\\ab.txt\r\nLOADVAR HUMAN A ..\\a.txt\r\n";
    EXPECT_EQ(declaredSavePath(script, "A", nullptr), " ..\\a.txt");
}

TEST_F(ServerTree, LowerCaseVariableFoundInUpperCaseLoginScript) {
    writeLoginScript(std::string("LOADVAR HUMAN MYVAR ..\\QuestDiary\\") + kDataGbk + ".TXT\r\n");
    MemoryTextBuffer buf("#ACT\r\nSAVEVAR HUMAN myvar #xm\r\n");
    // "#ACT\r\n" is 6 bytes and "SAVEVAR HUMAN myvar " is 20, so position 26 is the start of
    // "#xm".
    buf.gotoPos(26);
    LoginScriptCache cache;
    // The root is given with a trailing backslash, and the script is still found.
    LookupResult r = insertVariableSavePath(buf, cache, root() + "\\");
    EXPECT_EQ(r.outcome, LookupOutcome::Inserted);
    EXPECT_EQ(buf.text(),
              std::string("#ACT\r\nSAVEVAR HUMAN myvar ..\\QuestDiary\\") + kDataUtf8 + ".TXT\r\n");
}

TEST_F(ServerTree, MarkerInsideLongerWordIsLeftAlone) {
    writeLoginScript("LOADVAR HUMAN V ..\\v.txt\r\n");
    MemoryTextBuffer buf("SAVEVAR HUMAN V #xmz");
    buf.gotoPos(3);
    LoginScriptCache cache;
    // "#xmz" is not the marker, so the lookup does not apply and the text stays.
    EXPECT_EQ(insertVariableSavePath(buf, cache, root()).outcome, LookupOutcome::NotApplicable);
    EXPECT_EQ(buf.text(), "SAVEVAR HUMAN V #xmz");
}

TEST_F(ServerTree, MissingLoginScriptReportsReadFailureEveryTime) {
    MemoryTextBuffer buf("SAVEVAR HUMAN V #xm");
    LoginScriptCache cache;
    for (int i = 0; i < 2; ++i) {
        LookupResult r = insertVariableSavePath(buf, cache, root());
        // The failure is not remembered by the cache: the second call reads again and fails again.
        EXPECT_EQ(r.outcome, LookupOutcome::ReadFailed);
        // The message joins the root and the path in its own letter case with backslashes, then
        // CRLF and the failure text.
        EXPECT_EQ(r.message, root() + "\\Mir200\\Envir\\MapQuest_def\\QManage.txt\r\n读入失败!");
    }
    writeLoginScript("LOADVAR HUMAN V ..\\v.txt\r\n");
    // The same cache finds the file once it exists.
    EXPECT_EQ(insertVariableSavePath(buf, cache, root()).outcome, LookupOutcome::Inserted);
}

TEST_F(ServerTree, UndeclaredVariableNamesTheKey) {
    writeLoginScript("LOADVAR HUMAN V ..\\v.txt\r\n");
    MemoryTextBuffer buf("SAVEVAR HUMAN w #xm");
    LoginScriptCache cache;
    LookupResult r = insertVariableSavePath(buf, cache, root());
    EXPECT_EQ(r.outcome, LookupOutcome::VariableNotFound);
    // The name in the message is upper-cased ("w" becomes "W").
    EXPECT_EQ(r.message, "未找到自定义变量:<LOADVAR HUMAN W>的保存路径!");
    EXPECT_EQ(buf.text(), "SAVEVAR HUMAN w #xm");
}

TEST_F(ServerTree, CacheReadsAgainWhenFileOrRootChanges) {
    writeLoginScript("LOADVAR HUMAN V ..\\old.txt\r\n");
    LoginScriptCache cache;
    EXPECT_EQ(cache.text(root()), "LOADVAR HUMAN V ..\\old.txt\r\n");
    writeLoginScript("LOADVAR HUMAN V ..\\new.txt\r\n");
    fs::path file = root_ / "MIR200/envir/MAPQUEST_DEF/qmanage.TXT";
    // The rewrite may keep the same timestamp, so moving it 5 s on makes the change visible to the
    // cache.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_EQ(cache.text(root()), "LOADVAR HUMAN V ..\\new.txt\r\n");
    // A different root has no script, so the cache gives "" rather than the old text.
    EXPECT_EQ(cache.text(root() + "/elsewhere"), "");
}

struct RepairCase {
    const char* name;
    const char* text;
    const char* repaired;
};

class RepairLineEnds : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairLineEnds, GivesLoneCrAnLf) { EXPECT_EQ(repairLineEnds(GetParam().text), GetParam().repaired); }

// In "mixed", the first CR gains an LF, the CRLF and the lone LF are kept, and the last CR gains
// an LF.
INSTANTIATE_TEST_SUITE_P(Texts, RepairLineEnds,
                         ::testing::Values(RepairCase{"cr_lines", "a\rb\rc", "a\r\nb\r\nc"},
                                           RepairCase{"cr_last_byte", "a\r", "a\r\n"},
                                           RepairCase{"crlf_kept", "a\r\nb\r\n", "a\r\nb\r\n"},
                                           RepairCase{"lf_kept", "a\nb\n", "a\nb\n"},
                                           RepairCase{"mixed", "\r\r\n\n\r", "\r\n\r\n\n\r\n"},
                                           RepairCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ms
