// The private hand-over channel and the lock that orders shared writes: the channel folder's
// checks, the peer check across two unprivileged users, the lock under racing processes, and
// usage counts saved by two editors on one folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/instance_channel.h"
#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "common/file_lock.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
using test::ScopedEnv;

// Runs fn in a child process as uid/gid `id` (root only); the child's exit code is fn's result.
int runAs(unsigned id, const std::function<int()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0)
            ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}
#endif

TEST(InstanceChannel, FolderIsPrivateOrNotUsedAtAll) {
#ifdef _WIN32
    GTEST_SKIP() << "checks POSIX modes, XDG_RUNTIME_DIR and symbolic links";
#else
    test::TempDir dir;
    const std::string runtime = dir.path() + "/runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(instanceChannelFolder(), runtime + "/mirscript");
        ::chmod(runtime.c_str(), 0755);  // a runtime folder others can enter is not used
        std::string error;
        EXPECT_EQ(instanceChannelFolder(&error), "");
        EXPECT_NE(error.find("0700"), std::string::npos) << error;
    }
    // No runtime folder: a per-user folder in the temporary folder, refused when it is a link;
    // then run/ in the state folder, the same for every start, or, without that, none at all.
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    ScopedEnv state("XDG_STATE_HOME", dir.path() + "/state");
    const std::string mine = dir.path() + "/mirscript-" + std::to_string(::geteuid());
    std::string error;
    EXPECT_EQ(instanceChannelFolder(&error), mine);
    EXPECT_EQ(error, "");
    fs::remove(mine);
    fs::create_directory_symlink(runtime, mine);
    EXPECT_EQ(instanceChannelFolder(&error), dir.path() + "/state/mirscript/run");
    EXPECT_NE(error.find(mine + " is a symbolic link"), std::string::npos) << error;
    EXPECT_NE(error.find("used instead"), std::string::npos) << error;
    fs::remove_all(dir.path() + "/state");
    ASSERT_TRUE(writeFileAtomic(dir.path() + "/state", "not a folder"));
    EXPECT_EQ(instanceChannelFolder(&error), "");
    EXPECT_NE(error.find(mine + " is a symbolic link"), std::string::npos) << error;

    EXPECT_EQ(instanceChannelName(1000, "/a/"), instanceChannelName(1000, "/a/"));
    EXPECT_NE(instanceChannelName(1000, "/a/"), instanceChannelName(1001, "/a/"));
    EXPECT_NE(instanceChannelName(1000, "/a/"), instanceChannelName(1000, "/b/"));
#endif
}

// Two unprivileged users (65533 the other user, 65534 the editor's): the other user can neither
// prepare the editor's channel folder nor pass for the editor's listener.
TEST(InstanceChannel, AnotherUserCanNeitherTakeTheFolderNorListen) {
#ifdef _WIN32
    GTEST_SKIP() << "needs user ids and Unix sockets";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two unprivileged users";
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 01777);
    const std::string victimFolder = dir.path() + "/mirscript-65534";
    const std::string socketPath = dir.path() + "/listener";
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());

    // The other user creates the editor's folder first, open to everyone.
    ASSERT_EQ(runAs(65533,
                    [&] {
                        return ::mkdir(victimFolder.c_str(), 0777) == 0 &&
                                       ::chmod(victimFolder.c_str(), 0777) == 0
                                   ? 0
                                   : 1;
                    }),
              0);
    // The editor's user refuses it and finds the same folder of its own at every start.
    const std::string state = dir.path() + "/state-65534";
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
    ScopedEnv stateHome("XDG_STATE_HOME", state);
    for (int start = 0; start < 2; ++start)
        EXPECT_EQ(runAs(65534,
                        [&] {
                            std::string error;
                            return instanceChannelFolder(&error) == state + "/mirscript/run" &&
                                           error.find(victimFolder + " belongs to another user") !=
                                               std::string::npos
                                       ? 0
                                       : 1;
                        }),
                  0);
    ::chmod(state.c_str(), 0777);  // and with no private folder at all, none is used
    EXPECT_EQ(runAs(65534, [] { return instanceChannelFolder().empty() ? 0 : 1; }), 0);

    // The other user listens; the editor connects and finds a stranger at the other end.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t listener = ::fork();
    if (listener == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65533, 65533, 65533) != 0 ||
            ::setresuid(65533, 65533, 65533) != 0)
            ::_exit(100);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        ::chmod(socketPath.c_str(), 0777);
        (void)!::write(ready[1], "r", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        char byte;
        ::_exit(peer >= 0 && ::read(peer, &byte, 1) > 0 ? 2 : 0);  // 2: something was received
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto sameUserFrom = [&](unsigned uid) {
        return runAs(uid, [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 10;
            const bool same = peerIsSameUser(fd);
            ::close(fd);  // nothing sent
            return same ? 1 : 0;
        });
    };
    EXPECT_EQ(sameUserFrom(65534), 0);
    int status = 0;
    ::waitpid(listener, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listener received bytes";

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(peerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
#endif
}

TEST(FileLock, RacingProcessesNeverLoseAnUpdate) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork";
#else
    test::TempDir dir;
    const std::string counter = dir.write("counter", "0");
    const std::string lockPath = dir.file("counter.lock");
    constexpr int kProcesses = 6;
    constexpr int kRounds = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int r = 0; r < kRounds; ++r) {
                FileLock lock(lockPath);
                if (!lock.locked()) ::_exit(1);
                const int value = std::atoi(readFileOrEmpty(counter).c_str());
                if (!writeFileAtomic(counter, std::to_string(value + 1))) ::_exit(2);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(readFileOrEmpty(counter), std::to_string(kProcesses * kRounds));
#endif
}

TEST(UsageFile, TwoEditorsOnOneFolderKeepEachOthersCounts) {
    test::TempDir dir;
    const std::vector<CommandRecord> records = {
        {"A", "KA", "a", ""}, {"B", "KB", "b", ""}, {"C", "KC", "c", ""}};
    ASSERT_TRUE(
        writeFileAtomic(commandDataPath(dir.path(), 2),
                        encryptBlock(packCompressed(formatCommandText(records)), kDefaultCommandPassword)));
    CommandTable first, second;
    first.load(dir.path(), 2);
    second.load(dir.path(), 2);
    first.record(1).usageCount += 3;
    second.record(1).usageCount += 2;
    second.record(3).usageCount += 1;
    ASSERT_TRUE(first.saveUsage(dir.path(), 2));
    ASSERT_TRUE(second.saveUsage(dir.path(), 2));
    first.record(2).usageCount += 4;
    ASSERT_TRUE(first.saveUsage(dir.path(), 2));  // a second save adds only what is new
    CommandTable reread;
    reread.load(dir.path(), 2);
    EXPECT_EQ(reread.record(1).usageCount, 5);
    EXPECT_EQ(reread.record(2).usageCount, 4);
    EXPECT_EQ(reread.record(3).usageCount, 1);
    EXPECT_EQ(first.record(3).usageCount, 1);  // the saving editor now holds the merged counts
}

}  // namespace
}  // namespace ms

namespace ms {
namespace {

TEST(HandOverMessage, CarriesEveryPathAndRefusesWhatIsNotAMessage) {
    const std::vector<std::string> paths = {"/srv/a.txt", "/srv/\xb2\xe2\xca\xd4.txt",
                                            "/srv/line\nbreak.txt"};
    const std::string message = encodeHandOver(paths);
    std::vector<std::string> got;
    EXPECT_EQ(decodeHandOver(message, got), HandOverParse::Done);
    EXPECT_EQ(got, paths);
    EXPECT_EQ(decodeHandOver(encodeHandOver({}), got), HandOverParse::Done);  // only come to the front
    EXPECT_TRUE(got.empty());
    // Every shorter piece of a message waits for the rest.
    for (size_t n = 0; n < message.size(); ++n)
        EXPECT_EQ(decodeHandOver(std::string_view(message).substr(0, n), got), HandOverParse::Incomplete)
            << n;

    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row invalid[] = {
        {"no count", std::string("\0/a\0", 4)},        {"count not a number", std::string("x\0/a\0", 5)},
        {"negative count", std::string("-1\0", 3)},    {"count without end", "123456789"},
        {"too many paths", std::string("99999\0", 6)},
    };
    for (const Row& row : invalid)
        EXPECT_EQ(decodeHandOver(row.bytes, got), HandOverParse::Invalid) << row.name;
}

}  // namespace
}  // namespace ms
