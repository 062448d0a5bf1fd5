// File operations on Linux and other POSIX systems.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "common/file_attributes.h"
#include "common/file_platform.h"
#include "common/huge_pages.h"
#include "common/private_folder.h"
#include "common/utf8_path.h"

namespace ms::platform {

namespace {

void (*replaceHook)(const std::string&) = nullptr;

std::string reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes, off_t offset, bool positioned) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = positioned ? ::pwrite(fd, p, left, offset) : ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        offset += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The temporary names of a target share a short prefix made from its name, so that the next save
// of the file finds those a killed run left, and a random tail, so that two saves of one file at
// once never write into each other's file. Short, so that they fit beside a name of any length.
std::string temporaryPrefix(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    char buf[16];
    std::snprintf(buf, sizeof buf, ".~ms%08x", h);
    return buf;
}

std::string randomTail() {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string tail = ".";
    for (int i = 0; i < 8; ++i) tail += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return tail;
}

// Removes the temporary files of earlier saves of name that are no longer being written: a save
// holds a lock on its temporary file from before the file has a name until it is renamed, so a
// file whose lock can be had belongs to a run that ended (a kill, a power cut) before its rename.
void removeStaleTemporaries(int dirfd, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    const int listed = ::dup(dirfd);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    ::rewinddir(dir);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        if (!found.starts_with(prefix)) continue;
        Fd f;
        f.fd = ::openat(dirfd, found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::flock(f.fd, LOCK_EX | LOCK_NB) == 0) stale.push_back(found);
    }
    ::closedir(dir);
    for (const std::string& found : stale) ::unlinkat(dirfd, found.c_str(), 0);
}

mode_t defaultMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool syncFolderFd(int dirfd) {
    // Some file systems cannot sync a folder; the rename itself has happened then.
    return ::fsync(dirfd) == 0 || errno == EINVAL || errno == EROFS;
}

}  // namespace

std::string finalTarget(const std::string& path, std::string* refused) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (!mayFollowLink(current, st.st_uid, refused)) return {};
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(current.c_str(), link.data(), link.size())) >=
               static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (n < 0) return current;
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return current;
        if (link[0] == '/') {
            current = link;
        } else {
            std::string folder = folderOf(current);
            current = (folder == "/" ? folder : folder + "/") + link;
        }
    }
    return current;  // a loop: opening it reports the error
}

FileState inspect(const std::string& path) {
    FileState state;
    const std::string folder = folderOf(path);
    state.folderWritable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        state.kind = errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
        state.mayWrite = state.folderWritable;
        return state;
    }
    state.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                 : S_ISDIR(st.st_mode) ? FileKind::Directory
                                       : FileKind::Other;
    state.size = static_cast<uint64_t>(st.st_size);
    state.links = static_cast<uint64_t>(st.st_nlink);
    state.mode = st.st_mode & 07777;
    state.owner = st.st_uid;
    state.group = st.st_gid;
    state.mayWrite = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    state.markedReadOnly = (st.st_mode & 0222) == 0;
    return state;
}

bool readRegular(const std::string& path, std::string& out, size_t maxBytes, std::string& error) {
    out.clear();
    // Look before opening: opening a FIFO waits for a writer, and a device may never end.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = reason(path, errno);
        return false;
    }
    auto refuseKind = [&](const struct stat& s) {
        if (S_ISREG(s.st_mode)) return false;
        error = path + (S_ISDIR(s.st_mode) ? ": is a folder, not a file"
                                           : ": is not a regular file (a FIFO, device or socket); not read");
        return true;
    };
    if (refuseKind(st)) return false;
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.fd < 0) {
        error = reason(path, errno);
        return false;
    }
    if (::fstat(f.fd, &st) != 0) {
        error = reason(path, errno);
        return false;
    }
    if (refuseKind(st)) return false;
    auto tooLarge = [&] {
        error = path + ": is larger than " +
                (maxBytes % (1u << 20) == 0 ? std::to_string(maxBytes >> 20) + " MiB"
                                            : std::to_string(maxBytes) + " bytes") +
                "; not read";
        out.clear();
        return false;
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
    int flags = ::fcntl(f.fd, F_GETFL);
    if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
    if (st.st_size > 0) reserveLarge(out, static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason(path, errno);
            out.clear();
            return false;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) return tooLarge();  // it grew while read
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

ReplaceResult replaceFile(const std::string& target, std::string_view bytes, const FileState& state,
                          std::string& error) {
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    Fd dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) {
        error = reason(target, errno);
        return ReplaceResult::Failed;
    }
    const bool existed = state.kind == FileKind::Regular;
    removeStaleTemporaries(dir.fd, name);

    // An unnamed file leaves nothing behind when the process is killed while writing it; it is
    // given its name, already locked, only once its bytes are on disk.
    std::string temp;
    bool named = false;
    Fd file;
#ifdef O_TMPFILE
    file.fd = ::openat(dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    auto createNamed = [&] {
        for (int attempt = 0; attempt < 20; ++attempt) {
            temp = temporaryPrefix(name) + randomTail();
            file.fd =
                ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (file.fd >= 0 || errno != EEXIST) break;
        }
        named = file.fd >= 0;
        if (named) ::flock(file.fd, LOCK_EX);
    };
    if (file.fd < 0) createNamed();
    else ::flock(file.fd, LOCK_EX);
    auto fail = [&](int err) {
        if (named) ::unlinkat(dir.fd, temp.c_str(), 0);
        error = reason(target, err);
        return ReplaceResult::Failed;
    };
    if (file.fd < 0) return fail(errno);
    if (!writeAll(file.fd, bytes, 0, false)) return fail(errno);
    if (existed) {
        struct stat mine {};
        if (::fstat(file.fd, &mine) != 0) return fail(errno);
        if ((mine.st_uid != state.owner || mine.st_gid != state.group) &&
            ::fchown(file.fd, state.owner, state.group) != 0) {
            if (named) ::unlinkat(dir.fd, temp.c_str(), 0);
            return ReplaceResult::KeepIdentityInPlace;
        }
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(file.fd, existed ? static_cast<mode_t>(state.mode) : defaultMode()) != 0) return fail(errno);
    if (existed && !carryAttributes(file.fd, target, state.mode)) {
        if (named) ::unlinkat(dir.fd, temp.c_str(), 0);
        return ReplaceResult::KeepIdentityInPlace;
    }
    if (::fsync(file.fd) != 0) return fail(errno);
    if (!named) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
        bool linked = false;
        for (int attempt = 0; attempt < 20 && !linked; ++attempt) {
            temp = temporaryPrefix(name) + randomTail();
            linked = ::linkat(AT_FDCWD, self.c_str(), dir.fd, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) {
            // No /proc: write it again under a hidden name.
            ::close(file.fd);
            file.fd = -1;
            createNamed();
            if (file.fd < 0) return fail(errno);
            if (!writeAll(file.fd, bytes, 0, false)) return fail(errno);
            if (existed && ::fchown(file.fd, state.owner, state.group) != 0) {
                ::unlinkat(dir.fd, temp.c_str(), 0);
                return ReplaceResult::KeepIdentityInPlace;
            }
            if (::fchmod(file.fd, existed ? static_cast<mode_t>(state.mode) : defaultMode()) != 0)
                return fail(errno);
            if (existed && !carryAttributes(file.fd, target, state.mode)) {
                ::unlinkat(dir.fd, temp.c_str(), 0);
                return ReplaceResult::KeepIdentityInPlace;
            }
            if (::fsync(file.fd) != 0) return fail(errno);
        }
        named = true;
    }
    if (replaceHook) replaceHook(target);
    // The descriptor, and with it the lock, stays open until the rename is done.
    if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0) return fail(errno);
    named = false;
    int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        error = reason(target, errno);
        return ReplaceResult::Failed;
    }
    if (!syncFolderFd(dir.fd)) {
        error = reason(target, errno);
        return ReplaceResult::Failed;  // the new contents are in place; only their durability is in doubt
    }
    return ReplaceResult::Done;
}

void removeStaleTemporaries(const std::string& target) {
    Fd dir;
    dir.fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) removeStaleTemporaries(dir.fd, nameOf(target));
}

void setReplaceHookForTests(void (*hook)(const std::string& target)) { replaceHook = hook; }

bool overwriteInPlace(const std::string& target, std::string_view bytes, std::string& error) {
    Fd f;
    f.fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
        error = reason(target, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = target + ": is not a regular file; not written";
        return false;
    }
    if (!writeAll(f.fd, bytes, 0, true) || ::ftruncate(f.fd, static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(f.fd) != 0) {
        error = reason(target, errno);
        return false;
    }
    int closed = ::close(f.fd);
    f.fd = -1;
    if (closed != 0) {
        error = reason(target, errno);
        return false;
    }
    return true;
}

bool createRecord(const std::string& folder, std::string_view bytes, HeldRecord& record, std::string& error) {
    if (!makeFolders(folder)) {
        error = reason(folder, errno ? errno : EACCES);
        return false;
    }
    // Written and synced under a name the reader passes over, then renamed: a record cut short by
    // a kill or a power cut never carries the name of a whole one.
    std::string pattern = folder + "/tmp-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason(folder, errno);
        return false;
    }
    record.handle = fd;
    record.path = pattern;
    Fd dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, bytes, 0, false) || ::fsync(fd) != 0 || dir.fd < 0) {
        error = reason(pattern, errno);
        releaseRecord(record, true);
        return false;
    }
    // Linked, not renamed, so that a record left by an earlier run under the same name is never
    // replaced. The lock belongs to the file, so no reader ever sees the new name unlocked.
    std::string final;
    for (int attempt = 0;; ++attempt) {
        final = folder + "/save-" + pattern.substr(pattern.size() - 6) +
                (attempt ? "-" + std::to_string(attempt) : std::string());
        if (::link(pattern.c_str(), final.c_str()) == 0) break;
        if (errno != EEXIST || attempt == 100) {
            error = reason(final, errno);
            releaseRecord(record, true);
            return false;
        }
    }
    ::unlink(pattern.c_str());
    record.path = final;
    if (!syncFolderFd(dir.fd)) {
        error = reason(final, errno);
        releaseRecord(record, true);
        return false;
    }
    return true;
}

void releaseRecord(HeldRecord& record, bool remove) {
    if (remove && !record.path.empty()) {
        ::unlink(record.path.c_str());
        Fd dir;
        dir.fd = ::open(folderOf(record.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd >= 0) syncFolderFd(dir.fd);
    }
    if (record.handle >= 0) ::close(static_cast<int>(record.handle));
    record.handle = -1;
}

bool recordInUse(const std::string& path) {
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) return false;
    return ::flock(f.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool makeFolders(const std::string& folder) {
    // The copies hold users' files: every level made here is 0700, and a folder someone else made
    // (in /tmp, say) is not used.
    errno = 0;
    if (makePrivateFolders(folder)) return true;
    if (errno == 0) errno = EACCES;
    return false;
}

std::string defaultStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/mirscript";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/' && ::access(home, W_OK) == 0)
        return std::string(home) + "/.local/state/mirscript";
    return "/tmp/mirscript-" + std::to_string(::geteuid());
}

std::string userConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/mirscript";
    const std::string home = userHomeFolder();
    return (home.empty() ? "/tmp/mirscript-" + std::to_string(::geteuid()) : home + "/.config") +
           "/mirscript";
}

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return ".";
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

unsigned currentUserId() { return static_cast<unsigned>(::geteuid()); }

}  // namespace ms::platform

#endif  // !_WIN32
