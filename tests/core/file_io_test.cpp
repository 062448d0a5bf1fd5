// Reading refuses what is not a plain file; saving changes the file the user opened and keeps its
// owner, group, mode and links.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "commands/command_table.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "common/profile_file.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

// Lists the names directly inside a folder, so a test can show that a save left no temporary file
// or record beside its target.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

#ifdef _WIN32
constexpr const char* kNoSuchFile = "";  // in the words of the system's language and version
#else
constexpr const char* kNoSuchFile = "No such file";
#endif
// Read bits only, for owner, group and others; this is the mode that marks a file read-only in
// these tests.
constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

#ifndef _WIN32
// Uses lstat, so a symbolic link reports on itself rather than on its target.
struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// A watchdog: a read that blocks on a FIFO or never ends on a device fails the test instead of
// hanging the run.
struct Watchdog {
    // SIGALRM's default action ends the process after 20 seconds. The destructor cancels the alarm
    // when the test finishes in time.
    Watchdog() { ::alarm(20); }
    ~Watchdog() { ::alarm(0); }
};
#else
// Windows has no FIFOs or devices in the file system to block on.
struct Watchdog {
    ~Watchdog() {}
};
#endif

TEST(FileRead, RefusesWhatIsNotAPlainFileOrTooLarge) {
    Watchdog watchdog;
    test::TempDir dir;
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
#endif
    dir.write("small", "abc");
    // kMaxDataFileBytes + 1 puts the file exactly one byte over the limit.
    fs::resize_file(dir.write("huge", ""), kMaxDataFileBytes + 1);  // sparse where it can be
    struct Row {
        const char* name;
        std::string path;
        size_t limit;
        bool ok;
        const char* says;
    } rows[] = {
#ifndef _WIN32
        {"Fifo", dir.file("fifo"), SIZE_MAX, false, "not a regular file"},
        {"Device", "/dev/zero", kMaxDataFileBytes, false, "not a regular file"},
#endif
        {"Folder", dir.path(), SIZE_MAX, false, "is a folder"},
        {"OverLimit", dir.file("huge"), kMaxDataFileBytes, false, "larger than 64 MiB"},
        {"Missing", dir.file("none"), SIZE_MAX, false, kNoSuchFile},
        {"Plain", dir.file("small"), 3, true, ""},
    };
    // out starts as "stale", so each failing row proves the function empties it. The Plain row's
    // limit of 3 equals the size of "abc", so a file exactly at the limit is read.
    for (const Row& row : rows) {
        std::string out = "stale", error;
        EXPECT_EQ(readFileBytes(row.path, out, &error, row.limit), row.ok) << row.name;
        if (row.ok) {
            EXPECT_EQ(out, "abc") << row.name;
            continue;
        }
        EXPECT_TRUE(out.empty()) << row.name;
        EXPECT_NE(error.find(row.path), std::string::npos) << row.name << ": " << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.name << ": " << error;
    }
}

// The editor's start-up loads the command table with these checks; a missing file is no problem.
TEST(FileRead, UnusableCommandDataFileIsReportedNotRead) {
    Watchdog watchdog;
    struct Row {
        const char* name;
        const char* make;  // "fifo", "folder", "huge", "none"
        const char* says;
    } rows[] = {
#ifndef _WIN32
        {"Fifo", "fifo", "not a regular file"},
#endif
        {"Folder", "folder", "is a folder"},
        {"Over64MiB", "huge", "larger than 64 MiB"},
        {"Missing", "none", ""},
    };
    // Each row gets a fresh folder. Only an absent file makes load succeed, and in every row the
    // table stays empty. Failing rows must name the data path followed by ": ".
    for (const Row& row : rows) {
        test::TempDir dir;
        const std::string data = commandDataPath(dir.path(), 2);
        const std::string make = row.make;
#ifndef _WIN32
        if (make == "fifo") ASSERT_EQ(::mkfifo(data.c_str(), 0644), 0);
#endif
        if (make == "folder") fs::create_directories(data);
        if (make == "huge") fs::resize_file(dir.write("data2", "x"), kMaxDataFileBytes + 1);
        CommandTable table;
        std::string problem;
        EXPECT_EQ(table.load(dir.path(), 2, kDefaultCommandPassword, &problem), make == "none") << row.name;
        EXPECT_EQ(table.count(), 0) << row.name;
        if (make != "none")
            EXPECT_NE(problem.find(data + ": "), std::string::npos) << row.name << ": " << problem;
        EXPECT_NE(problem.find(row.says), std::string::npos) << row.name << ": " << problem;
    }
}

// Settings and usage counts are written in the background: a read-only jbpz.ini is noted once,
// not at every change of a setting.
TEST(FileSaveNotice, FailedSettingsWriteIsNotedOncePerRun) {
    test::TempDir dir;
    const std::string ini = dir.write("jbpz.ini", "[ml]\r\nm2=2\r\n");
    fs::permissions(ini, kReadOnly);
    ProfileFile config(ini);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config.writeValue("ml", "m2", "3"));
    EXPECT_FALSE(config.writeValue("ml", "x", "1"));
    EXPECT_FALSE(config.writeValue("ml", "y", "1"));
    // Three failed writes give exactly one line on stderr. That line names the file and its
    // read-only state, and the file keeps its bytes.
    const std::string noted = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(noted.begin(), noted.end(), '\n'), 1) << noted;
    EXPECT_NE(noted.find(ini + ": the file is read-only"), std::string::npos) << noted;
    EXPECT_EQ(readFileOrEmpty(ini), "[ml]\r\nm2=2\r\n");
}

class FileSave : public testing::Test {
protected:
    // Each test sends its records of unfinished saves to its own temporary folder. TearDown resets
    // that folder and the in-place hook, so no later test sees them.
    void SetUp() override { setUnfinishedSaveFolder(records_.path()); }
    void TearDown() override {
        setUnfinishedSaveFolder({});
        setInPlaceSaveHookForTests(nullptr);
    }
    std::string read(const std::string& name) const { return readFileOrEmpty(dir_.file(name)); }
    test::TempDir dir_, records_;
};

TEST_F(FileSave, WritesThroughLinksAndKeepsIdentity) {
    dir_.write("hard.txt", "old");
    fs::create_hard_link(dir_.file("hard.txt"), dir_.file("hard2.txt"));
#ifndef _WIN32  // symbolic links need a privilege on Windows, which has no permission bits either
    fs::create_directories(dir_.file("sub"));
    dir_.write("target.txt", "old");
    fs::create_symlink("target.txt", dir_.file("link.txt"));
    // chain1 points up out of sub to chain2, which points to target.txt. Each hop is resolved from
    // the folder of the link that holds it.
    fs::create_symlink("../chain2.txt", dir_.file("sub/chain1.txt"));
    fs::create_symlink("target.txt", dir_.file("chain2.txt"));
    // The link names a file that does not exist yet. Saving through it must create
    // made-by-save.txt and leave the link in place.
    fs::create_symlink("made-by-save.txt", dir_.file("dangling.txt"));
    dir_.write("mode.txt", "old");
    ::chmod(dir_.file("mode.txt").c_str(), 0751);
#endif
    // 251 'n' characters plus ".txt" give a 255-byte name, the common limit for one path
    // component.
    const std::string longName(255 - 4, 'n');
    dir_.write(longName + ".txt", "old");

    struct Row {
        const char* name;
        std::string save;     // the path the user saves to
        std::string changes;  // the file whose contents must change
        bool staysLink;       // the saved path is still a symbolic link afterwards
    } rows[] = {
#ifndef _WIN32
        {"SymbolicLink", "link.txt", "target.txt", true},
        {"RelativeChain", "sub/chain1.txt", "target.txt", true},
        {"DanglingLink", "dangling.txt", "made-by-save.txt", true},
        {"ModeKept", "mode.txt", "mode.txt", false},
#endif
        {"HardLink", "hard.txt", "hard2.txt", false},
        {"NameOf255Bytes", longName + ".txt", longName + ".txt", false},
    };
#ifndef _WIN32
    const ino_t hardInode = statOf(dir_.file("hard.txt")).st_ino;
#endif
    int round = 0;
    for (const Row& row : rows) {
        // Each row saves different text ("new 1", "new 2", ...), so no row can pass on bytes an
        // earlier row left, even though two rows change target.txt.
        const std::string text = "new " + std::to_string(++round);
        std::string error;
        EXPECT_TRUE(writeFileAtomic(dir_.file(row.save), text, &error)) << row.name << ": " << error;
        EXPECT_EQ(read(row.changes), text) << row.name;
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(dir_.file(row.save))), row.staysLink) << row.name;
    }
#ifndef _WIN32
    // The hard-linked file was changed in place: it still has two names and the same inode, and
    // mode 0751 survived its save.
    EXPECT_EQ(fs::hard_link_count(dir_.file("hard.txt")), 2u);
    EXPECT_EQ(statOf(dir_.file("hard.txt")).st_ino, hardInode);
    EXPECT_EQ(statOf(dir_.file("mode.txt")).st_mode & 07777, 0751u);
    std::set<std::string> expected = {"sub",          "target.txt",       "link.txt", "chain2.txt",
                                      "dangling.txt", "made-by-save.txt", "hard.txt", "hard2.txt",
                                      "mode.txt",     longName + ".txt"};
#else
    std::set<std::string> expected = {"hard.txt", "hard2.txt", longName + ".txt"};
#endif
    EXPECT_EQ(entries(dir_.path()), expected);  // no temporary file, no record of an in-place save
    EXPECT_TRUE(findUnfinishedSaves().empty());
}

// Each refusal names the path and the reason. Afterwards the read-only file still holds "old", the
// FIFO is still a FIFO, and no other entry has appeared.
TEST_F(FileSave, RefusesWhatItMustNotReplace) {
    dir_.write("readonly.txt", "old");
    fs::permissions(dir_.file("readonly.txt"), kReadOnly);
    fs::create_directories(dir_.file("folder.txt"));
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir_.file("fifo.txt").c_str(), 0644), 0);
#endif
    struct Row {
        const char* name;
        const char* file;
        const char* says;
    } rows[] = {
        {"ReadOnlyMode", "readonly.txt", "read-only"},
        {"Folder", "folder.txt", "folder"},
#ifndef _WIN32
        {"Fifo", "fifo.txt", "not a regular file"},
#endif
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(dir_.file(row.file), "new", &error)) << row.name;
        EXPECT_NE(error.find(dir_.file(row.file)), std::string::npos) << row.name << ": " << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.name << ": " << error;
    }
    EXPECT_EQ(read("readonly.txt"), "old");
#ifndef _WIN32
    EXPECT_TRUE(S_ISFIFO(statOf(dir_.file("fifo.txt")).st_mode));
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"readonly.txt", "folder.txt", "fifo.txt"}));
#else
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"readonly.txt", "folder.txt"}));
#endif
}

TEST_F(FileSave, OwnerAndGroupStayWhenRootSaves) {
#ifdef _WIN32
    GTEST_SKIP() << "owners and permission bits are POSIX";
#else
    // A file owned by uid 1234 and gid 5678 with mode 0640 must keep all three after root saves
    // it, although a new file made by root would belong to root.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    dir_.write("server.txt", "old");
    ASSERT_EQ(::chown(dir_.file("server.txt").c_str(), 1234, 5678), 0);
    ::chmod(dir_.file("server.txt").c_str(), 0640);
    ASSERT_TRUE(writeFileAtomic(dir_.file("server.txt"), "new"));
    const struct stat st = statOf(dir_.file("server.txt"));
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read("server.txt"), "new");
#endif
}

TEST_F(FileSave, FailedWriteLeavesFileAndFolderAsTheyWere) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork and a file size limit";
#else
    dir_.write("a.txt", "old");
    // Only the child takes the file size limit, so the test process keeps writing normally.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes every write past 16 bytes fail, as a full disk would.
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored, so an over-limit write fails with an error instead of killing the
        // child. The 4096 bytes below cross the 16-byte limit.
        struct rlimit limit {
            16, 16
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits with 0 only when the save failed and its error names the file.
        std::string error;
        bool ok = writeFileAtomic(dir_.file("a.txt"), std::string(4096, 'x'), &error);
        ::_exit(!ok && error.find(dir_.file("a.txt")) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent then finds the old bytes and no leftover temporary file.
    EXPECT_EQ(read("a.txt"), "old");
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"a.txt"}));
#endif
}

TEST_F(FileSave, InterruptedInPlaceSaveIsOfferedBack) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork to end a save half-way";
#else
    // With a second name the file is saved in place, as the inode check in the links test shows,
    // so the in-place hook runs.
    dir_.write("hard.txt", "the old contents");
    fs::create_hard_link(dir_.file("hard.txt"), dir_.file("other-name.txt"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process dies after half of the new contents reached the file.
        setInPlaceSaveHookForTests([](const std::string& target) {
            std::FILE* f = std::fopen(target.c_str(), "r+");
            std::fputs("NEW", f);
            std::fclose(f);
            ::_exit(0);
        });
        writeFileAtomic(dir_.file("hard.txt"), "NEW CONTENTS");
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // "NEW" covers the first three bytes of the old text, "the", which leaves "NEW old contents":
    // a torn file.
    ASSERT_EQ(read("hard.txt"), "NEW old contents");

    std::vector<UnfinishedSave> found = findUnfinishedSaves();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, dir_.file("hard.txt"));
    EXPECT_EQ(found[0].oldBytes, "the old contents");
    std::string error;
    // Restoring puts the old bytes back into the same file. The other name therefore sees them,
    // the link count stays 2, and the record is gone afterwards.
    ASSERT_TRUE(restoreUnfinishedSave(found[0], &error)) << error;
    EXPECT_EQ(read("other-name.txt"), "the old contents");
    EXPECT_EQ(statOf(dir_.file("hard.txt")).st_nlink, 2u);
    EXPECT_TRUE(findUnfinishedSaves().empty());
#endif
}

#ifndef _WIN32
// Runs a save of path in a child that dies in the in-place hook after hook(target) ran; true when
// the child got that far.
bool saveKilledInPlace(const std::string& path, const std::string& bytes, void (*hook)(const std::string&)) {
    // Exit status 0 means the hook ran and ended the child. Status 1 means the save returned
    // without reaching the hook.
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The hook must be a captureless lambda, so hook is passed through a static. The static is
        // set in each forked child, because the parent never runs this line.
        static void (*then)(const std::string&) = hook;
        setInPlaceSaveHookForTests([](const std::string& target) {
            then(target);
            ::_exit(0);
        });
        writeFileAtomic(path, bytes);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "r+" writes over the start of the file without truncating it, so the old bytes past the written
// ones remain.
void writeOver(const std::string& target, const char* bytes) {
    std::FILE* f = std::fopen(target.c_str(), "r+");
    std::fputs(bytes, f);
    std::fclose(f);
}
#endif

// A file the killed save had not touched yet, or had written whole, is not torn: its record goes
// without a question. Only a file that is neither is offered.
TEST_F(FileSave, OnlyATornFileIsOffered) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork to end a save half-way";
#else
    struct Row {
        const char* name;
        void (*hook)(const std::string&);
        const char* left;
        bool offered;
    } rows[] = {
        {"NothingWritten", [](const std::string&) {}, "the old contents", false},
        {"AllWritten", [](const std::string& t) { writeOver(t, "NEW CONTENTS, LONGER"); },
         "NEW CONTENTS, LONGER", false},
        {"HalfWritten", [](const std::string& t) { writeOver(t, "NEW"); }, "NEW old contents", true},
    };
    for (const Row& row : rows) {
        dir_.write("hard.txt", "the old contents");
        // Each round starts from a fresh hard.txt with a second hard link; the previous round's
        // link is removed first.
        fs::remove(dir_.file("other.txt"));
        fs::create_hard_link(dir_.file("hard.txt"), dir_.file("other.txt"));
        // The new contents are longer than the old, so that writing them over it gives them whole.
        ASSERT_TRUE(saveKilledInPlace(dir_.file("hard.txt"), "NEW CONTENTS, LONGER", row.hook)) << row.name;
        ASSERT_EQ(read("hard.txt"), row.left) << row.name;
        const std::vector<UnfinishedSave> found = findUnfinishedSaves();
        // For a file that was untouched or fully written, findUnfinishedSaves drops the record
        // itself. The torn file's record is offered and discarded here, so every round ends with
        // an empty records folder.
        ASSERT_EQ(found.size(), row.offered ? 1u : 0u) << row.name;
        if (row.offered) discardUnfinishedSave(found[0]);
        EXPECT_TRUE(fs::is_empty(records_.path())) << row.name;
    }
#endif
}

// A record cut short (a kill or a power cut while it was written) or damaged is never offered:
// restoring it would truncate the file.
TEST_F(FileSave, RecordsThatDoNotCheckAreRefused) {
    // s.txt stays "torn" throughout, because findUnfinishedSaves only reports records and never
    // restores one.
    dir_.write("s.txt", "torn");
    const std::string target = fs::absolute(dir_.file("s.txt")).string();
    const std::string whole = unfinishedSaveRecord(target, "the old contents", "the new contents");
    std::string flipped = whole;
    // XOR with 1 flips the low bit of the first byte of "old contents" in the record, changing one
    // byte while keeping the length.
    flipped[flipped.find("old contents")] ^= 1;
    // Whole is the only accepted row. A record cut anywhere, with one changed byte or one extra
    // byte, with a relative target, or under the version-1 header is refused.
    struct Row {
        const char* name;
        std::string bytes;
        bool offered;
    } rows[] = {
        {"Whole", whole, true},
        {"CutInTheOldBytes", whole.substr(0, whole.find("contents\nend")), false},
        {"CutBeforeItsCheck", whole.substr(0, whole.size() - 3), false},
        {"OneByteChanged", flipped, false},
        {"TrailingBytes", whole + "x", false},
        {"RelativeTarget", unfinishedSaveRecord("s.txt", "the old contents", "new"), false},
        {"FirstVersion",
         "MIRSCRIPT-UNFINISHED-SAVE 1\n" + std::to_string(target.size()) + "\n" + target + "old", false},
    };
#ifndef _WIN32
    ::chmod(records_.path().c_str(), 0700);
#endif
    // Each row is checked twice: parsed directly, then written as a 0600 file into the records
    // folder for findUnfinishedSaves, which must agree. The file is removed before the next row.
    for (const Row& row : rows) {
        UnfinishedSave parsed;
        EXPECT_EQ(parseUnfinishedSaveRecord(row.bytes, parsed), row.offered) << row.name;
        const std::string record = records_.file("save-test");
        std::FILE* f = std::fopen(record.c_str(), "wb");
        std::fwrite(row.bytes.data(), 1, row.bytes.size(), f);
        std::fclose(f);
#ifndef _WIN32
        ::chmod(record.c_str(), 0600);  // as the program writes its records: others' are never read
#endif
        const std::vector<UnfinishedSave> found = findUnfinishedSaves();
        ASSERT_EQ(found.size(), row.offered ? 1u : 0u) << row.name;
        if (row.offered) {
            EXPECT_EQ(found[0].target, target);
            EXPECT_EQ(found[0].oldBytes, "the old contents");
        }
        fs::remove(record);
    }
    EXPECT_EQ(read("s.txt"), "torn");
}

// A save through a relative name, killed half-way, is restored into that file from any folder.
TEST_F(FileSave, RecordNamesTheFileInFull) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork to end a save half-way";
#else
    dir_.write("hard.txt", "the old contents");
    fs::create_hard_link(dir_.file("hard.txt"), dir_.file("other.txt"));
    const fs::path before = fs::current_path();
    // The save runs from dir_ with the relative name, while the search and the restore run from
    // the records folder, where a relative target would resolve to the wrong file.
    fs::current_path(dir_.path());
    const bool killed =
        saveKilledInPlace("hard.txt", "NEW CONTENTS", [](const std::string& t) { writeOver(t, "NEW"); });
    fs::current_path(records_.path());
    const std::vector<UnfinishedSave> found = findUnfinishedSaves();
    // The working folder is restored before any ASSERT, since an ASSERT returns early and would
    // leave the process in the records folder.
    fs::current_path(before);
    ASSERT_TRUE(killed);
    ASSERT_EQ(found.size(), 1u);
    // The record names the canonical absolute path, with the folder's symbolic links resolved.
    EXPECT_EQ(found[0].target, (fs::canonical(dir_.path()) / "hard.txt").string());
    fs::current_path(records_.path());
    std::string error;
    EXPECT_TRUE(restoreUnfinishedSave(found[0], &error)) << error;
    fs::current_path(before);
    EXPECT_EQ(read("other.txt"), "the old contents");
    // A restore that resolved hard.txt against the records folder would have created the file
    // there.
    EXPECT_FALSE(fs::exists(records_.file("hard.txt")));
#endif
}

// Two saves of one file at once each write their own temporary file: both succeed, and the file
// holds the contents of the one that replaced it last.
TEST_F(FileSave, TwoSavesOfOneFileAtOnceDoNotMix) {
    dir_.write("s.txt", "old");
    // These are statics because the hook must be a captureless lambda.
    static std::string path;
    static bool innerSaved = false;
    path = dir_.file("s.txt");
    innerSaved = false;
    setReplaceSaveHookForTests([](const std::string&) {
        // The hook unsets itself first, so the inner save does not fire it again. It runs after
        // the outer save's temporary file is complete and before that file replaces s.txt, so the
        // outer save's replacement lands last.
        setReplaceSaveHookForTests(nullptr);
        innerSaved = writeFileAtomic(path, "inner");
    });
    std::string error;
    EXPECT_TRUE(writeFileAtomic(path, "outer", &error)) << error;
    setReplaceSaveHookForTests(nullptr);
    EXPECT_TRUE(innerSaved);
    EXPECT_EQ(read("s.txt"), "outer");
    // Both saves' temporary files are gone.
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"s.txt"}));
}

// A save killed after its temporary file was complete left it (the whole new contents) beside the
// file: the next save, or the next open, removes it.
TEST_F(FileSave, TemporaryFileOfAKilledSaveIsRemovedLater) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork to end a save half-way";
#else
    dir_.write("s.txt", "old");
    // Returns true when the child died in the replace hook and the folder holds exactly two
    // entries: s.txt and one complete temporary file.
    auto killBeforeRename = [&] {
        pid_t child = ::fork();
        if (child == 0) {
            setReplaceSaveHookForTests([](const std::string&) { ::_exit(0); });
            writeFileAtomic(dir_.file("s.txt"), "new");
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && entries(dir_.path()).size() == 2;
    };
    ASSERT_TRUE(killBeforeRename());
    // removeLeftSaveFiles clears the first kill's leftover, as an open would.
    removeLeftSaveFiles(dir_.file("s.txt"));
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"s.txt"}));
    ASSERT_TRUE(killBeforeRename());
    // The third kill's two-entry check holds only if its own save first cleared the second kill's
    // leftover. A finished save then leaves s.txt alone.
    ASSERT_TRUE(killBeforeRename());
    EXPECT_TRUE(writeFileAtomic(dir_.file("s.txt"), "newer"));
    EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"s.txt"}));
    EXPECT_EQ(read("s.txt"), "newer");
#endif
}

TEST_F(FileSave, SaveUnderWayIsNotOffered) {
    dir_.write("hard.txt", "old");
    fs::create_hard_link(dir_.file("hard.txt"), dir_.file("other.txt"));
    // seen starts away from 0, so the check below fails if the hook never ran.
    static size_t seen = 99;
    setInPlaceSaveHookForTests([](const std::string&) { seen = findUnfinishedSaves().size(); });
    ASSERT_TRUE(writeFileAtomic(dir_.file("hard.txt"), "new"));
    // A search made while a save is under way offers nothing, not even that save.
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(read("other.txt"), "new");
}

// The unprivileged part: each row is a folder holding s.txt, prepared by root; user 65534 saves.
struct PermissionRow {
    const char* name;
    bool fileExists;
    unsigned owner, group, mode;  // of s.txt
    unsigned folderOwner, folderMode;
    bool saved;
    const char* says;  // in the refusal
};
constexpr unsigned kOther = 1234;  // a server account that is not the user
// A root-owned 0644 file and a nobody-owned 0444 file are refused, with different reasons. Write
// access through the nobody group saves, even in a folder the user cannot write. A missing file in
// a closed folder cannot be created.
const PermissionRow kPermissionRows[] = {
    {"NotWritableForUser", true, 0, 0, 0644, 0, 0777, false, "permission denied"},
    {"MarkedReadOnly", true, test::kNobody, test::kNobody, 0444, 0, 0777, false, "read-only"},
    {"GroupWritableOtherOwner", true, kOther, test::kNobody, 0664, 0, 0777, true, ""},
    {"FolderNotWritable", true, kOther, test::kNobody, 0664, 0, 0755, true, ""},
    {"OwnFile", true, test::kNobody, test::kNobody, 0640, 0, 0777, true, ""},
    {"NewFileInClosedFolder", false, 0, 0, 0, 0, 0755, false, "permission denied"},
};

TEST(FileSaveAsUser, Child) {
    const char* root = std::getenv("MIRSCRIPT_PERMISSION_DIR");
    // Only the parent test sets MIRSCRIPT_PERMISSION_DIR, so in a normal run this test skips.
    if (!root) GTEST_SKIP() << "runs only as the child of PermissionsHoldForUnprivilegedUser";
    // Records go to a folder under the prepared root, which the parent handed over to nobody.
    setUnfinishedSaveFolder(std::string(root) + "/records");
    for (const PermissionRow& row : kPermissionRows) {
        const std::string path = std::string(root) + "/" + row.name + "/s.txt";
        std::string error;
        EXPECT_EQ(writeFileAtomic(path, "new", &error), row.saved) << row.name << ": " << error;
        if (!row.saved) {
            EXPECT_NE(error.find(path), std::string::npos) << row.name << ": " << error;
            EXPECT_NE(error.find(row.says), std::string::npos) << row.name << ": " << error;
        }
    }
}

TEST(FileSaveAsUser, PermissionsHoldForUnprivilegedUser) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids and setpriv are POSIX";
#else
    const std::string why = test::unprivilegedUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    fs::create_directories(dir.file("records"));
    ASSERT_EQ(::chown(dir.file("records").c_str(), test::kNobody, test::kNobody), 0);
    for (const PermissionRow& row : kPermissionRows) {
        const std::string folder = dir.file(row.name);
        fs::create_directories(folder);
        if (row.fileExists) {
            dir.write(std::string(row.name) + "/s.txt", "old");
            ASSERT_EQ(::chown((folder + "/s.txt").c_str(), row.owner, row.group), 0);
            ::chmod((folder + "/s.txt").c_str(), row.mode);
        }
        // folderOwner is used as both the owner and the group of the folder.
        ASSERT_EQ(::chown(folder.c_str(), row.folderOwner, row.folderOwner), 0);
        ::chmod(folder.c_str(), row.folderMode);
    }
    // The child is this same test binary, filtered to FileSaveAsUser.Child, with the folder passed
    // through the environment. A nonzero status means one of the child's expectations failed.
    const int status =
        test::runAsNobody("MIRSCRIPT_PERMISSION_DIR=" + test::shellQuote(dir.path()) + " " +
                          test::shellQuote(test::selfExecutable()) + " --gtest_filter=FileSaveAsUser.Child");
    EXPECT_EQ(status, 0) << "the unprivileged saves did not go as expected (see the output above)";
    for (const PermissionRow& row : kPermissionRows) {
        const std::string path = dir.file(row.name) + "/s.txt";
        const std::set<std::string> expected =
            row.fileExists || row.saved ? std::set<std::string>{"s.txt"} : std::set<std::string>{};
        EXPECT_EQ(entries(dir.file(row.name)), expected) << row.name;
        if (!row.fileExists) continue;
        const struct stat st = statOf(path);
        EXPECT_EQ(readFileOrEmpty(path), row.saved ? "new" : "old") << row.name;
        EXPECT_EQ(st.st_uid, row.owner) << row.name;
        EXPECT_EQ(st.st_gid, row.group) << row.name;
        // Owner, group and mode must be unchanged, whether or not the save went through.
        EXPECT_EQ(st.st_mode & 07777, row.mode) << row.name;
    }
    // None of the user's saves left a record behind.
    EXPECT_TRUE(fs::is_empty(dir.file("records")));
#endif
}

}  // namespace
}  // namespace ms
