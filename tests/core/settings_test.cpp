/*
 * Reads and writes the editor's settings in jbpz.ini in a given folder. The tests check three
 * things: the defaults when the file is absent, how each stored key reads back in both the [ml]
 * and [lsml] sections, and that writing the same values back leaves the file byte for byte
 * unchanged. Each setter writes to the file at once, which is why the tests read the file directly
 * after the setters, with no separate save step.
 */
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "common/settings.h"
#include "temp_dir.h"

using namespace ms;

namespace {

// A file as an older copy of the editor leaves it: every key it knows, GBK "行高" and history.
const std::string kStoredFile = "[ml]\r\n"
                                "sfdg=2\r\n"
                                "m2=3\r\n"
                                "mm=secret\r\n"
                                "dqbj=2\r\n"
                                "csml=D:\\scripts\\\r\n"
                                "cyml=D:\\\xb7\xfe\xce\xf1\xb6\xcb\r\n"
                                "px=1\r\n"
                                "x=15\r\n"
                                "y=12\r\n"
                                "\xd0\xd0\xb8\xdf=18\r\n"
                                "bj=D:\\bg.png\r\n"
                                "qh=12345\r\n"
                                "wz= https://example.invalid/ \r\n"
                                "zwwz=https://example.invalid/zw\r\n"
                                "mlsl=2\r\n"
                                "[lsml]\r\n"
                                "ml1=D:\\a.txt\r\n"
                                "ml2=D:\\b.txt\r\n";

// runFolder drops the trailing "/" it was given. The dialog folder and the server root both
// default to that run folder.
TEST(Settings, MissingFileReadsAsTheDefaults) {
    test::TempDir dir;
    const Settings s = Settings::inFolder(dir.path() + "/");
    EXPECT_EQ(s.runFolder(), dir.path());
    EXPECT_TRUE(s.singleInstance());
    EXPECT_FALSE(s.severalInstances());
    EXPECT_EQ(s.engine(), 2);
    EXPECT_EQ(s.commandPassword(), "KQ%!^~=LZ");
    EXPECT_EQ(s.sortMode(), 1);
    EXPECT_EQ(s.dialogFolder(), dir.path());
    EXPECT_EQ(s.serverRoot(), dir.path());
    EXPECT_FALSE(s.inputSorting());
    EXPECT_EQ(s.originX(), 0);
    EXPECT_EQ(s.originY(), 0);
    EXPECT_FALSE(s.originCalibrated());
    EXPECT_EQ(s.lineHeight(), 13);
    EXPECT_EQ(s.backgroundPicture(), "0");
    EXPECT_EQ(s.supportNumber(), "");
    EXPECT_EQ(s.chineseHelpAddress(), "");
    EXPECT_EQ(s.historyCount(), 0);
    EXPECT_TRUE(s.historyEntries(s.historyCount()).empty());
}

// sfdg=2 reads as several instances. The GBK value of cyml and the GBK line-height key come back
// as UTF-8. x and y give the origin and mark it calibrated. The spaces around wz are trimmed. The
// history entries come from ml1 and ml2 in [lsml].
TEST(Settings, ReadsTheKeysOlderCopiesWrote) {
    test::TempDir dir;
    dir.write("jbpz.ini", kStoredFile);
    const Settings s = Settings::inFolder(dir.path());
    EXPECT_FALSE(s.singleInstance());
    EXPECT_TRUE(s.severalInstances());
    EXPECT_EQ(s.engine(), 3);
    EXPECT_EQ(s.commandPassword(), "secret");
    EXPECT_EQ(s.sortMode(), 2);
    EXPECT_EQ(s.dialogFolder(), "D:\\scripts\\");
    EXPECT_EQ(s.serverRoot(), "D:\\服务端");
    EXPECT_TRUE(s.inputSorting());
    EXPECT_EQ(s.originX(), 15);
    EXPECT_EQ(s.originY(), 12);
    EXPECT_TRUE(s.originCalibrated());
    EXPECT_EQ(s.lineHeight(), 18);
    EXPECT_EQ(s.backgroundPicture(), "D:\\bg.png");
    EXPECT_EQ(s.supportNumber(), "12345");
    EXPECT_EQ(s.supportPage(), "https://example.invalid/");
    EXPECT_EQ(s.chineseHelpAddress(), "https://example.invalid/zw");
    EXPECT_EQ(s.historyEntries(s.historyCount()), (std::vector<std::string>{"D:\\a.txt", "D:\\b.txt"}));
}

// Writing every setting back with the values it holds leaves the file byte for byte as it was:
// the key names, their section and the value spelling are the ones older copies read.
TEST(Settings, WritesTheSameKeysAndSpelling) {
    test::TempDir dir;
    const std::string path = dir.write("jbpz.ini", kStoredFile);
    const Settings s = Settings::inFolder(dir.path());
    // Every value matches what the file already holds, so the file must come out unchanged. The
    // password, support number and pages are not set at all and keep their lines.
    ASSERT_TRUE(s.setSeveralInstances(true));
    ASSERT_TRUE(s.setEngine(3));
    ASSERT_TRUE(s.setSortMode(2));
    ASSERT_TRUE(s.setDialogFolder("D:\\scripts\\"));
    ASSERT_TRUE(s.setServerRoot("D:\\服务端"));
    ASSERT_TRUE(s.setInputSorting(true));
    ASSERT_TRUE(s.setOrigin(15, 12));
    ASSERT_TRUE(s.setLineHeight(18));
    ASSERT_TRUE(s.setBackgroundPicture("D:\\bg.png"));
    ASSERT_TRUE(s.setHistoryCount(2));
    // Only entry 2 is written, after the count. Entry 1 keeps its stored line.
    ASSERT_TRUE(s.setHistoryEntry(2, "D:\\b.txt"));
    EXPECT_EQ(readFileOrEmpty(path), kStoredFile);

    ASSERT_TRUE(s.setSeveralInstances(false));
    ASSERT_TRUE(s.setInputSorting(false));
    // stored returns the raw text. Several instances off is spelled "1", where on is "2", as
    // sfdg=2 showed. Input sorting off is spelled "0".
    EXPECT_EQ(s.stored(setting::kInstanceMode), "1");
    EXPECT_EQ(s.stored(setting::kInputSorting), "0");
}

}  // namespace
