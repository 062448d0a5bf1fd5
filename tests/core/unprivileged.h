#pragma once
// Permission checks mean nothing as root, which may write anything. A test that needs them runs a
// part of itself again as the unprivileged user 65534 through setpriv: the parent (root) prepares
// the files, the child (this same test binary, one test selected) acts on them, the parent checks.
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

namespace ms::test {

inline constexpr unsigned kNobody = 65534;
// A second unprivileged user, the one who attacks kNobody's files in the two-user tests.
inline constexpr unsigned kOtherUser = 65533;

// Why an unprivileged run is impossible here ("" when it is possible).
inline std::string unprivilegedUnavailable() {
#ifdef _WIN32
    return "user ids and setpriv are POSIX";
#else
    if (::geteuid() != 0) return "not running as root, so the files cannot be given to other users";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return "setpriv is not installed";
    return {};
#endif
}

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

#ifndef _WIN32
// Runs command (a shell command line) as user and group 65534 without supplementary groups.
// Returns its exit status, or -1 when it did not exit normally.
inline int runAsNobody(const std::string& command) {
    const std::string line =
        "setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c " + shellQuote(command);
    int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs fn in a child process as user and group uid without supplementary groups, and returns
// what fn returned (100 when the ids could not be taken, 101 when the child did not exit).
template <typename Fn>
int runAsUser(unsigned uid, Fn fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// The running test binary, to start one of its tests as the child.
inline std::string selfExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
#endif

}  // namespace ms::test
