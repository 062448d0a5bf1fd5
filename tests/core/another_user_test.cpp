// What another local user can plant or change: the state, settings and channel folders, records
// and links in shared folders. The two-user cases run as two unprivileged users (kOtherUser
// attacks, kNobody is the user of the program); root only prepares the shared folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "app/base_folder.h"
#include "app/instance_channel.h"
#include "common/file_io.h"
#include "common/private_folder.h"
#include "common/server_root.h"
#include "documents/recovery_store.h"
#include "scoped_env.h"
#include "shell_command.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace ms {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

#ifndef _WIN32
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// Root prepares a shared folder for the two users: sticky and open to all, like /tmp.
std::string sharedFolder(const test::TempDir& dir, const std::string& name) {
    const std::string folder = dir.file(name);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 01777);
    return folder;
}

std::string twoUsersUnavailable() {
    if (::geteuid() != 0) return "needs root to run as two unprivileged users";
    return {};
}

// A folder of user uid, mode mode, made by root.
std::string folderOf(const std::string& folder, unsigned uid, unsigned mode) {
    fs::create_directories(folder);
    (void)!::chown(folder.c_str(), uid, uid);
    ::chmod(folder.c_str(), mode);
    return folder;
}
#endif

// A save kept its old bytes in the state folder; that made the folder 0755 and the editor's
// recovery copies were refused from then on, without a word.
TEST(StateFolder, EveryUserOfItMakesItPrivateAndOursIsRepaired) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX modes";
#else
    test::TempDir dir;
    const std::string state = dir.file("state");
    ScopedEnv xdg("XDG_STATE_HOME", state);
    dir.write("a.txt", "old");
    fs::create_hard_link(dir.file("a.txt"), dir.file("b.txt"));  // saved in place, copy kept first
    std::string error;
    ASSERT_TRUE(writeFileAtomic(dir.file("a.txt"), "new", &error)) << error;
    for (const std::string& folder : {state, state + "/mirscript", state + "/mirscript/unfinished-saves"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(recoveryFolder(&error), state + "/mirscript/recovery") << error;

    // Widened by some other tool: ours, so given back its mode rather than given up.
    ::chmod((state + "/mirscript").c_str(), 0755);
    ::chmod((state + "/mirscript/recovery").c_str(), 0777);
    EXPECT_EQ(recoveryFolder(&error), state + "/mirscript/recovery") << error;
    EXPECT_EQ(modeOf(state + "/mirscript"), 0700u);
    EXPECT_EQ(modeOf(state + "/mirscript/recovery"), 0700u);
#endif
}

// The other user plants an unfinished-save record (made with the program itself, for a file of
// theirs that they then point at the victim's file) in the victim's state folder: made by them
// before the victim's first start, or put into a folder of the victim's that others could enter.
TEST(AnotherUser, PlantedUnfinishedSaveRecordsAreIgnoredWithAMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids";
#else
    if (const std::string why = twoUsersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string victimFile = folderOf(dir.file("victim"), test::kNobody, 0755) + "/private.txt";
    dir.write("victim/private.txt", "secret");
    (void)!::chown(victimFile.c_str(), test::kNobody, test::kNobody);
    const std::string attacker = folderOf(dir.file("attacker"), test::kOtherUser, 0755);
    const std::string taken = sharedFolder(dir, "taken");  // the other user makes mirscript first
    const std::string widened = sharedFolder(dir, "widened");
    folderOf(widened + "/mirscript/unfinished-saves", test::kNobody, 0777);
    folderOf(widened + "/mirscript", test::kNobody, 0777);

    const int planted = test::runAsUser(test::kOtherUser, [&] {
        ::setenv("XDG_STATE_HOME", taken.c_str(), 1);
        const std::string own = attacker + "/f.txt";
        if (!writeFileAtomic(own, "theirs") || ::link(own.c_str(), (attacker + "/g.txt").c_str()) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            setInPlaceSaveHookForTests([](const std::string&) { ::_exit(0); });
            writeFileAtomic(own, "x");
            ::_exit(2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 3;
        ::unlink(own.c_str());
        if (::symlink(victimFile.c_str(), own.c_str()) != 0) return 4;
        const std::string folder = taken + "/mirscript/unfinished-saves";
        std::vector<std::string> records;
        for (const auto& entry : fs::directory_iterator(folder)) records.push_back(entry.path().string());
        if (records.size() != 1) return 5;
        const std::string bytes = readFileOrEmpty(records[0]);
        const std::string copy = widened + "/mirscript/unfinished-saves/save-planted";
        if (!writeFileAtomic(copy, bytes)) return 6;
        for (const std::string& path : {taken + "/mirscript", folder, records[0], copy})
            ::chmod(path.c_str(), fs::is_directory(path) ? 0777 : 0666);
        return 0;
    });
    ASSERT_EQ(planted, 0);

    for (const std::string& state : {taken, widened}) {
        const int found = test::runAsUser(test::kNobody, [&] {
            ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            std::vector<std::string> ignored;
            const std::vector<UnfinishedSave> saves = findUnfinishedSaves(&ignored);
            for (const UnfinishedSave& save : saves) restoreUnfinishedSave(save);
            if (!saves.empty()) return 1;
            if (ignored.size() != 1) return 2;
            const bool named = ignored[0].find(state + "/mirscript") == 0 &&
                               ignored[0].find("another user") != std::string::npos;
            return named ? 0 : 3;
        });
        EXPECT_EQ(found, 0) << state;
        EXPECT_EQ(readFileOrEmpty(victimFile), "secret") << state;
    }
    EXPECT_EQ(modeOf(widened + "/mirscript/unfinished-saves"), 0700u)
        << "the victim's own folder is repaired";
#endif
}

// MIRSCRIPT_HOME names a folder another user may change: its jbpz.ini, a link to one of the
// victim's files, and its data2 are neither written nor read; the configuration folder is used.
TEST(AnotherUser, ABaseFolderOthersMayChangeGivesWayToTheConfigurationFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids";
#else
    if (const std::string why = twoUsersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string shared = sharedFolder(dir, "shared");
    const std::string victimFile = folderOf(dir.file("victim"), test::kNobody, 0755) + "/notes.txt";
    dir.write("victim/notes.txt", "mine");
    (void)!::chown(victimFile.c_str(), test::kNobody, test::kNobody);
    const std::string home = shared + "/home";
    ASSERT_EQ(
        test::runAsUser(test::kOtherUser,
                        [&] {
                            return ::mkdir(home.c_str(), 0777) == 0 && ::chmod(home.c_str(), 0777) == 0 &&
                                           ::symlink(victimFile.c_str(), (home + "/jbpz.ini").c_str()) == 0 &&
                                           writeFileAtomic(home + "/data2", "planted")
                                       ? 0
                                       : 1;
                        }),
        0);
    const std::string config = shared + "/config";
    const int result = test::runAsUser(test::kNobody, [&] {
        ::setenv("MIRSCRIPT_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::string notice;
        const Locations where = establishLocations(shared + "/bin", &notice);
        if (where.baseFolder != config + "/mirscript/") return 1;
        if (notice.find(home) == std::string::npos || notice.find(config) == std::string::npos) return 2;
        for (const std::string& folder : where.dataFolders)
            if (folder.rfind(home, 0) == 0) return 3;
        if (where.dataPath("data2").rfind(home, 0) == 0) return 4;
        if (!where.settings().setEngine(3)) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileOrEmpty(victimFile), "mine");
    EXPECT_NE(readFileOrEmpty(config + "/mirscript/jbpz.ini").find("m2=3"), std::string::npos);
#endif
}

// A portable folder (the executable's) others may change is passed over the same way, its
// settings not copied.
TEST(BaseFolderRule, AFolderOthersMayChangeIsNeitherBaseNorDataFolder) {
    LocationProbe probe;
    probe.exists = [](const std::string& path) { return path.rfind("/opt/ms/bin/", 0) == 0; };
    probe.writable = [](const std::string&) { return true; };
    probe.trusted = [](const std::string& folder, std::string* why) {
        if (folder != "/opt/ms/bin/") return true;
        if (why) *why = "/opt/ms/bin belongs to another user";
        return false;
    };
    LocationInputs in;
    in.executableFolder = "/opt/ms/bin";
    in.configFolder = "/home/u/.config/mirscript";
    in.userHome = "/home/u";
    in.sharedDataFolder = "/opt/ms/share/mirscript";
    const Locations got = chooseLocations(in, probe);
    EXPECT_EQ(got.kind, BaseKind::PortableRedirected);
    EXPECT_EQ(got.baseFolder, "/home/u/.config/mirscript/");
    EXPECT_EQ(got.settingsToCopy, "");
    EXPECT_EQ(got.distrusted, "/opt/ms/bin belongs to another user");
    EXPECT_EQ(got.dataFolders,
              (std::vector<std::string>{"/home/u/.config/mirscript/", "/opt/ms/share/mirscript/"}));
}

// In a sticky shared folder the other user points report.txt at a file of the victim's; a link
// the victim made there is still followed.
TEST(AnotherUser, ALinkOfAnotherUserIsNotFollowedBySaves) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids";
#else
    if (const std::string why = twoUsersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string shared = sharedFolder(dir, "shared");
    const std::string victim = folderOf(dir.file("victim"), test::kNobody, 0755);
    ASSERT_EQ(test::runAsUser(test::kOtherUser,
                              [&] {
                                  return ::symlink((victim + "/.profile").c_str(),
                                                   (shared + "/report.txt").c_str());
                              }),
              0);
    const int result = test::runAsUser(test::kNobody, [&] {
        std::string error;
        if (writeFileAtomic(shared + "/report.txt", "x", &error)) return 1;
        if (error.find(shared + "/report.txt") == std::string::npos ||
            error.find("symbolic link") == std::string::npos)
            return 2;
        if (::symlink((victim + "/own.txt").c_str(), (shared + "/mine.txt").c_str()) != 0) return 3;
        return writeFileAtomic(shared + "/mine.txt", "y", &error) ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(victim + "/.profile"));
    EXPECT_EQ(readFileOrEmpty(victim + "/own.txt"), "y");
#endif
}

// tidy of a folder rewrites no file reached through a link met in the tree, and says so.
TEST(TreeRewrite, LinksMetInTheTreeAreSkippedWithANote) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    test::TempDir dir;
    const std::string messy = "[@main]\n#act\n give   1 \n";
    dir.write("outside/b.txt", messy);
    dir.write("outside/deep/c.txt", messy);
    dir.write("tree/Envir/a.txt", messy);
    fs::create_symlink(dir.file("outside/b.txt"), dir.file("tree/Envir/b.txt"));
    fs::create_directory_symlink(dir.file("outside/deep"), dir.file("tree/Envir/deep"));
    const std::string command = test::shellPath(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") +
                                " tidy " + test::shellPath(dir.file("tree")) + " 2> " +
                                test::shellPath(dir.file("err"));
    EXPECT_EQ(test::runShell(command), 0);
    EXPECT_NE(readFileOrEmpty(dir.file("tree/Envir/a.txt")), messy);
    EXPECT_EQ(readFileOrEmpty(dir.file("outside/b.txt")), messy);
    EXPECT_EQ(readFileOrEmpty(dir.file("outside/deep/c.txt")), messy);
    const std::string err = readFileOrEmpty(dir.file("err"));
    for (const char* link : {"tree/Envir/b.txt", "tree/Envir/deep"})
        EXPECT_NE(err.find(dir.file(link) + ": a symbolic link, skipped"), std::string::npos) << err;
#endif
}

// A save that replaces the file hands on its ACL (a deny entry and its mask) and other extended
// attributes; a set-group-ID bit the system will not set on a new file keeps the file in place.
TEST(FileSaveAttributes, AclExtendedAttributesAndSetGroupIdStay) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX ACLs and modes";
#else
    test::TempDir dir;
    ScopedEnv xdg("XDG_STATE_HOME", dir.file("state"));
    dir.write("acl.txt", "old");
    const std::string path = dir.file("acl.txt");
    ::chmod(path.c_str(), 0640);
    // Version 2: owner rw, user 65534 nothing (the deny entry), group r, mask r, others nothing.
    auto entry = [](unsigned tag, unsigned perm, unsigned id) {
        std::string e(8, '\0');
        e[0] = static_cast<char>(tag);
        e[2] = static_cast<char>(perm);
        for (int i = 0; i < 4; ++i) e[4 + i] = static_cast<char>((id >> (8 * i)) & 0xFF);
        return e;
    };
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, ~0u) + entry(0x02, 0, 65534) +
                            entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "user.origin", "server", 6, 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACLs or user attributes";
    auto attribute = [&path](const char* name) {
        char buf[256];
        const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
        return n < 0 ? std::string("(none)") : std::string(buf, static_cast<size_t>(n));
    };
    const std::string before = attribute("system.posix_acl_access");
    std::string error;
    ASSERT_TRUE(writeFileAtomic(path, "new", &error)) << error;
    EXPECT_EQ(readFileOrEmpty(path), "new");
    EXPECT_EQ(attribute("system.posix_acl_access"), before);
    EXPECT_EQ(attribute("user.origin"), "server");
    EXPECT_EQ(modeOf(path), 0640u);

    if (const std::string why = twoUsersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // The file's group (100) is one kNobody belongs to besides its own, so the system lets the
    // new file have the bit. (For a group the user is not in, the system clears it at any write.)
    const std::string folder = folderOf(dir.file("setgid"), test::kNobody, 0755);
    dir.write("setgid/s.txt", "old");
    const std::string file = folder + "/s.txt";
    (void)!::chown(file.c_str(), test::kNobody, 100);
    ::chmod(file.c_str(), 02664);
    folderOf(dir.file("nstate"), test::kNobody, 0700);
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {100};
        if (::setgroups(1, groups) != 0 || ::setresgid(test::kNobody, test::kNobody, test::kNobody) != 0 ||
            ::setresuid(test::kNobody, test::kNobody, test::kNobody) != 0)
            ::_exit(100);
        ::setenv("XDG_STATE_HOME", dir.file("nstate").c_str(), 1);
        ::_exit(writeFileAtomic(file, "new") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFileOrEmpty(file), "new");
    EXPECT_EQ(modeOf(file), 02664u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, 100u);
#endif
}

// A linked folder followed by ".." leads where the system takes it: above the link's target.
TEST(ServerRootLinks, DotDotAfterALinkIsJudgedByTheRealPath) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    test::TempDir dir;
    fs::create_directories(dir.file("root/QuestDiary/sub"));
    fs::create_directories(dir.file("elsewhere/a/b"));
    dir.write("root/QuestDiary/x.txt", "x");
    const std::string root = dir.file("root");
    fs::create_directory_symlink(dir.file("elsewhere/a/b"), dir.file("root/QuestDiary/out"));
    fs::create_directory_symlink(dir.file("root/QuestDiary/sub"), dir.file("root/QuestDiary/in"));
    struct Row {
        const char* path;
        bool inside;
    } rows[] = {
        {"/QuestDiary/out/../../../../../../../etc/passwd", false},
        {"/QuestDiary/out/../../secret.txt", false},  // elsewhere/secret.txt
        {"/QuestDiary/out/c.txt", true},              // a linked folder used downwards
        {"/QuestDiary/in/../x.txt", true},            // leaves the link's target, inside the tree
        {"/QuestDiary/sub/../x.txt", true},
    };
    for (const Row& row : rows) EXPECT_EQ(staysInsideRoot(root, root + row.path), row.inside) << row.path;
#endif
}

}  // namespace
}  // namespace ms
