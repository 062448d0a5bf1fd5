#include "documents/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/page_buffer.h"
#include "common/private_folder.h"
#include "documents/recovery_journal.h"

namespace ms {

namespace {

constexpr std::string_view kMagic = "mirscript-recovery 1\n";
constexpr const char* kLockName = "lock";
constexpr std::string_view kCopySuffix = ".rec";

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += '\n';
    out += value;
    out += '\n';
}

// Reads "name <n>\n" and then n bytes and a "\n" (when withBytes), advancing rest.
bool takeField(std::string_view& rest, std::string_view name, bool withBytes, std::string_view& value,
               long long& number) {
    if (rest.substr(0, name.size()) != name || rest.size() <= name.size() || rest[name.size()] != ' ')
        return false;
    rest.remove_prefix(name.size() + 1);
    const size_t eol = rest.find('\n');
    if (eol == std::string_view::npos || eol == 0 || eol > 20) return false;
    const std::string digits(rest.substr(0, eol));
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    number = std::strtoll(digits.c_str(), nullptr, 10);
    rest.remove_prefix(eol + 1);
    if (!withBytes) return true;
    if (number < 0 || static_cast<unsigned long long>(number) > rest.size()) return false;
    value = rest.substr(0, static_cast<size_t>(number));
    rest.remove_prefix(static_cast<size_t>(number));
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes a page-aligned image bypassing the page cache: the disk takes the bytes straight from
// our memory, so a copy of tens of megabytes costs the program almost no CPU. Where the file
// system refuses unbuffered output, the rest goes through the cache as usual.
bool writeImage(int fd, PageBuffer& image) {
    const size_t size = image.size();
    const size_t padded = image.padToPage();
    size_t done = 0;
    bool direct = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_DIRECT) == 0;
    while (direct && done < padded) {
        const ssize_t n = ::write(fd, image.data() + done, padded - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || static_cast<size_t>(n) % PageBuffer::kPage != 0) {
            // Refused, or stopped off a page boundary: finish buffered from what is known written.
            if (n > 0) done += static_cast<size_t>(n);
            direct = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!direct) {
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT) != 0) return false;
        done = std::min(done, size);
        if (::lseek(fd, static_cast<off_t>(done), SEEK_SET) < 0) return false;
        if (!writeAll(fd, image.view().substr(done))) return false;
    }
    // Unbuffered output wrote whole pages: cut the padding off again.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// The whole of a regular file (what could be read of it).
std::string readWhole(const std::string& path) {
    std::string bytes;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return bytes;
    struct stat st {};
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(in, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(in);
    return bytes;
}

// Opens and locks folder/lock without waiting; -1 when it is held elsewhere or cannot be had.
int tryLock(const std::string& folder, bool create) {
    const std::string path = folder + "/" + kLockName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the copies, the lock file and the folder itself (only files this program writes).
void removeFolder(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == kLockName) continue;
            ::unlink((folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::unlink((folder + "/" + kLockName).c_str());
    ::rmdir(folder.c_str());
}

}  // namespace

std::string recoveryHeader(const RecoveryCopy& meta, size_t textLength) {
    std::string out(kMagic);
    appendField(out, "path", meta.path);
    appendField(out, "encoding", meta.encoding);
    out += "caret " + std::to_string(meta.caret < 0 ? 0 : meta.caret) + "\n";
    if (meta.base != 0) out += "base " + std::to_string(meta.base) + "\n";
    out += "text " + std::to_string(textLength) + "\n";
    return out;
}

bool parseRecoveryCopy(std::string_view bytes, RecoveryCopy& copy) {
    if (bytes.substr(0, kMagic.size()) != kMagic) return false;
    std::string_view rest = bytes.substr(kMagic.size());
    std::string_view path, encoding, text;
    long long n = 0, caret = 0;
    if (!takeField(rest, "path", true, path, n) || rest.substr(0, 1) != "\n") return false;
    rest.remove_prefix(1);
    if (!takeField(rest, "encoding", true, encoding, n) || rest.substr(0, 1) != "\n") return false;
    rest.remove_prefix(1);
    if (!takeField(rest, "caret", false, text, caret)) return false;
    long long base = 0;
    if (rest.substr(0, 5) == "base " && !takeField(rest, "base", false, text, base)) return false;
    if (!takeField(rest, "text", true, text, n) || !rest.empty()) return false;
    copy.base = static_cast<uint64_t>(base);
    copy.path = path;
    copy.encoding = encoding;
    copy.caret = static_cast<long>(caret);
    copy.text = text;
    return true;
}

std::string recoveryFolder(std::string* error) {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        state = std::string(home) + "/.local";
        if (!makePrivateFolder(state, error)) return {};
        state += "/state";
    } else {
        if (error) *error = "neither XDG_STATE_HOME nor HOME names a folder";
        return {};
    }
    if (!makePrivateFolder(state, error)) return {};
    const std::string mine = state + "/mirscript";
    const std::string folder = mine + "/recovery";
    if (!makePrivateFolder(mine, error) || !isPrivateFolder(mine, error)) return {};
    if (!makePrivateFolder(folder, error) || !isPrivateFolder(folder, error)) return {};
    return folder;
}

RecoveryInstance::RecoveryInstance(const std::string& recoveryFolder) {
    // Made under a name nobody scans and renamed once locked, so another editor never sees
    // this folder without its lock.
    std::string pattern = recoveryFolder + "/new-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    const int fd = tryLock(pattern, true);
    if (fd < 0) {
        ::rmdir(pattern.c_str());
        return;
    }
    const std::string final = recoveryFolder + "/i-" + pattern.substr(pattern.size() - 6);
    if (::rename(pattern.c_str(), final.c_str()) != 0) {
        ::close(fd);
        removeFolder(pattern);
        return;
    }
    folder_ = final;
    lockFd_ = fd;
}

RecoveryInstance::~RecoveryInstance() {
    if (lockFd_ < 0) return;
    removeFolder(folder_);
    ::close(lockFd_);
}

std::string RecoveryInstance::copyPath(long id) const {
    return folder_ + "/copy-" + std::to_string(id) + std::string(kCopySuffix);
}

bool RecoveryInstance::write(long id, const RecoveryCopy& meta, std::string_view textHead,
                             std::string_view textTail, std::string* error) const {
    return replaceCopy(
        id,
        [&](int fd) {
            return writeAll(fd, recoveryHeader(meta, textHead.size() + textTail.size())) &&
                   writeAll(fd, textHead) && writeAll(fd, textTail);
        },
        error);
}

bool RecoveryInstance::write(long id, PageBuffer& image, std::string* error) const {
    return replaceCopy(
        id, [&](int fd) { return writeImage(fd, image); }, error);
}

bool RecoveryInstance::replaceCopy(long id, const std::function<bool(int)>& fill, std::string* error) const {
    if (!valid()) {
        if (error) *error = "no recovery folder";
        return false;
    }
    const std::string target = copyPath(id);
    const std::string temp = target + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = systemError(temp);
        return false;
    }
    const bool ok = fill(fd) && ::fdatasync(fd) == 0;
    if (!ok && error) *error = systemError(temp);
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (ok && error) *error = systemError(target);
        ::unlink(temp.c_str());
        return false;
    }
    // The journal of the copy replaced names another base and is no longer read.
    ::unlink(journalPath(id).c_str());
    return true;
}

bool RecoveryInstance::appendJournal(long id, uint64_t base, std::string_view batches, bool start,
                                     std::string* error) const {
    if (!valid()) {
        if (error) *error = "no recovery folder";
        return false;
    }
    const std::string path = journalPath(id);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (start ? O_CREAT | O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        if (error) *error = systemError(path);
        return false;
    }
    const bool ok = (!start || writeAll(fd, recoveryJournalHeader(base))) && writeAll(fd, batches) &&
                    ::fdatasync(fd) == 0;
    if (!ok && error) *error = systemError(path);
    ::close(fd);
    return ok;
}

void RecoveryInstance::remove(long id) const {
    if (!valid()) return;
    ::unlink(copyPath(id).c_str());
    ::unlink(journalPath(id).c_str());
}

void OrphanCopies::collect(const std::string& recoveryFolder) {
    DIR* dir = ::opendir(recoveryFolder.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, "i-", 2) == 0) folders.push_back(recoveryFolder + "/" + e->d_name);
    ::closedir(dir);
    for (const std::string& folder : folders) {
        if (!isPrivateFolder(folder)) continue;
        const int fd = tryLock(folder, false);
        if (fd < 0) continue;  // a running editor holds it
        held_.push_back({folder, fd});
        DIR* inner = ::opendir(folder.c_str());
        if (!inner) continue;
        while (dirent* e = ::readdir(inner)) {
            const std::string name = e->d_name;
            if (name.size() <= kCopySuffix.size() ||
                name.compare(name.size() - kCopySuffix.size(), kCopySuffix.size(), kCopySuffix) != 0)
                continue;
            OrphanCopy orphan;
            orphan.file = folder + "/" + name;
            struct stat st {};
            if (::lstat(orphan.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            orphan.modified = st.st_mtime;
            if (!parseRecoveryCopy(readWhole(orphan.file), orphan.copy)) continue;
            if (orphan.copy.base != 0) {
                const std::string journal = orphan.file + ".log";
                struct stat js {};
                if (::lstat(journal.c_str(), &js) == 0 && S_ISREG(js.st_mode)) {
                    if (applyRecoveryJournal(readWhole(journal), orphan.copy.base, orphan.copy.text,
                                             orphan.copy.caret))
                        orphan.modified = std::max<long long>(orphan.modified, js.st_mtime);
                }
            }
            copies_.push_back(std::move(orphan));
        }
        ::closedir(inner);
    }
}

void OrphanCopies::forget(const OrphanCopy& copy) const {
    ::unlink(copy.file.c_str());
    ::unlink((copy.file + ".log").c_str());
}

void OrphanCopies::release() {
    for (const Held& h : held_) {
        // Only a folder with no copy left goes; one whose copies were kept stays for next time.
        bool empty = true;
        if (DIR* dir = ::opendir(h.folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name.size() > kCopySuffix.size() &&
                    name.compare(name.size() - kCopySuffix.size(), kCopySuffix.size(), kCopySuffix) == 0)
                    empty = false;
            }
            ::closedir(dir);
        }
        if (empty) removeFolder(h.folder);
        ::close(h.fd);
    }
    held_.clear();
    copies_.clear();
}

}  // namespace ms
