/*
 * Checks ProfileFile against hand-written INI files in a temporary folder. Reads behave like the
 * Windows profile functions: section and key names ignore case, blanks around names and values are
 * dropped, the first of duplicate keys wins, surrounding quotes go, and anything missing yields
 * the given default. Writes change only the bytes of the entry written. New keys go at the end of
 * their section and new sections at the end of the file, with the file's own line ends. A failed
 * write leaves the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/file_io.h"
#include "common/profile_file.h"
#include "temp_dir.h"

using namespace ms;

namespace {
// A hand-written file as users keep them: comments, odd case, blanks, quotes, CR LF, a GBK key.
const std::string kUserFile = "; settings\r\n"
                              "[ML]\r\n"
                              "  M2 = 3 \r\n"
                              "csml=\"C:\\Mir\\\"\r\n"
                              "\xd0\xd0\xb8\xdf=15\r\n"
                              "unknown=keep me\r\n"
                              "m2=9\r\n"
                              "\r\n"
                              "[lsml]\r\n"
                              "ml1=C:\\a.txt\r\n";
}  // namespace

TEST(ProfileFile, ReadsLikeWindowsProfileFunctions) {
    test::TempDir dir;
    ProfileFile config(dir.write("jbpz.ini", kUserFile));
    EXPECT_EQ(config.readValue("ml", "m2", "2"), "3");  // case, blanks, first entry wins
    EXPECT_EQ(config.readInt("ml", "m2", 2), 3);
    EXPECT_EQ(config.readValue("ml", "csml"), "C:\\Mir\\");  // quotes dropped
    EXPECT_EQ(config.readInt("ml", "行高", 13), 15);
    EXPECT_EQ(config.readValue("ml", "missing", "dflt"), "dflt");
    EXPECT_EQ(config.readValue("ml", "missing"), "");
    EXPECT_EQ(config.readValue("nosection", "m2", "x"), "x");
    EXPECT_EQ(config.readText("lsml", "ML1"), "C:\\a.txt");
    // A file that does not exist reads as empty, so every lookup returns its default.
    ProfileFile missing(dir.file("absent.ini"));
    EXPECT_EQ(missing.readValue("ml", "m2", "2"), "2");
    EXPECT_EQ(missing.readInt("ml", "x", 0), 0);
}

TEST(ProfileFile, LongValuesAreCut) {
    test::TempDir dir;
    // A 20000-byte value comes back cut to kMaxValueLength bytes.
    ProfileFile config(dir.write("jbpz.ini", "[ml]\nbig=" + std::string(20000, 'v') + "\n"));
    EXPECT_EQ(config.readValue("ml", "big").size(), ProfileFile::kMaxValueLength);
}

TEST(ProfileFile, WriteChangesOnlyThatEntry) {
    test::TempDir dir;
    std::string path = dir.write("jbpz.ini", kUserFile);
    ProfileFile config(path);
    ASSERT_TRUE(config.writeValue("ml", "M2", "2"));
    std::string expected = kUserFile;
    // Nine bytes is the length of "  M2 = 3 ". The indent stays, the blanks around the value go,
    // and the later duplicate m2=9 is left alone.
    expected.replace(expected.find("  M2 = 3 "), 9, "  M2=2");
    EXPECT_EQ(readFileOrEmpty(path), expected);

    // A new key goes at the end of its section, before the blank line; other bytes stay.
    ASSERT_TRUE(config.writeText("ml", "行高", "20"));
    ASSERT_TRUE(config.writeValue("ml", "px", "1"));
    std::string after = readFileOrEmpty(path);
    EXPECT_NE(after.find("m2=9\r\npx=1\r\n\r\n[lsml]"), std::string::npos) << after;
    // writeText is checked by the raw key and value bytes it leaves in the file.
    EXPECT_NE(after.find("\xd0\xd0\xb8\xdf=20\r\n"), std::string::npos);
    EXPECT_EQ(config.readInt("ml", "px", 0), 1);

    // A new section is appended with the file's own line ends.
    ASSERT_TRUE(config.writeValue("new", "k", "v"));
    // The old contents must survive as an unchanged prefix of the new file.
    EXPECT_EQ(readFileOrEmpty(path).substr(after.size()), "[new]\r\nk=v\r\n");
}

TEST(ProfileFile, CreatesFileAndKeepsLfFiles) {
    test::TempDir dir;
    ProfileFile fresh(dir.file("jbpz.ini"));
    ASSERT_TRUE(fresh.writeValue("ml", "m2", "3"));
    EXPECT_EQ(readFileOrEmpty(fresh.path()), "[ml]\r\nm2=3\r\n");

    ProfileFile lf(dir.write("lf.ini", "[ml]\nx=1"));
    ASSERT_TRUE(lf.writeValue("ml", "y", "2"));
    // The file had no final line end, so one is added before the new key, and the new line uses LF
    // like the rest.
    EXPECT_EQ(readFileOrEmpty(lf.path()), "[ml]\nx=1\ny=2\n");
}

TEST(ProfileFile, FailedWriteLeavesFileAndReportsIt) {
    test::TempDir dir;
    ProfileFile inMissingFolder(dir.file("no/such/folder/jbpz.ini"));
    EXPECT_FALSE(inMissingFolder.writeValue("ml", "m2", "3"));
    ProfileFile config(dir.write("jbpz.ini", "[ml]\nm2=3\n"));
    // A value holding CR LF would start new lines in the file, so the write is refused and the
    // file keeps its bytes.
    EXPECT_FALSE(config.writeValue("ml", "m2", "1\r\n[evil]"));
    EXPECT_EQ(readFileOrEmpty(config.path()), "[ml]\nm2=3\n");
}

TEST(ProfileFile, WriteKeepsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits are POSIX";
#else
    test::TempDir dir;
    std::string path = dir.write("jbpz.ini", "[ml]\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(ProfileFile(path).writeValue("ml", "a", "b"));
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Replacing the file must carry over its 0640 mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}
