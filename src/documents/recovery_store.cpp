#include "documents/recovery_store.h"

#ifdef _WIN32
#include "common/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "common/file_platform.h"
#include "common/page_buffer.h"
#include "common/private_folder.h"
#include "common/utf8_path.h"
#include "documents/recovery_journal.h"

namespace ms {

namespace {

constexpr std::string_view kMagic = "mirscript-recovery 2\n";
constexpr std::string_view kFirstMagic = "mirscript-recovery 1\n";
constexpr const char* kLockName = "lock";
constexpr std::string_view kCopySuffix = ".rec";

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

// "disk <size> <modified> <hash>\n" (modified may be negative), advancing rest.
bool takeStamp(std::string_view& rest, DiskStamp& stamp) {
    rest.remove_prefix(5);
    const char* end = rest.data() + rest.size();
    auto [p1, e1] = std::from_chars(rest.data(), end, stamp.size);
    if (e1 != std::errc() || p1 == end || *p1 != ' ') return false;
    auto [p2, e2] = std::from_chars(p1 + 1, end, stamp.modified);
    if (e2 != std::errc() || p2 == end || *p2 != ' ') return false;
    auto [p3, e3] = std::from_chars(p2 + 1, end, stamp.hash);
    if (e3 != std::errc() || p3 == end || *p3 != '\n') return false;
    rest.remove_prefix(static_cast<size_t>(p3 + 1 - rest.data()));
    stamp.known = true;
    return true;
}

bool lineEndFromName(std::string_view name, LineEnd& end) {
    for (LineEnd e : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr})
        if (lineEndName(e) == name) {
            end = e;
            return true;
        }
    return false;
}

// "/..." anywhere; on Windows also "C:\..." and "\\server\...".
bool absolutePath(std::string_view path) {
    if (path.empty()) return false;
    if (path[0] == '/') return true;
#ifdef _WIN32
    if (path[0] == '\\') return true;
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
#endif
    return false;
}

// The names in folder (no "." or ".."); empty when it cannot be read.
std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(utf8FromPath(it->path().filename()));
    return names;
}

bool hasCopySuffix(const std::string& name) {
    return name.size() > kCopySuffix.size() &&
           name.compare(name.size() - kCopySuffix.size(), kCopySuffix.size(), kCopySuffix) == 0;
}

#ifdef _WIN32
std::wstring wide(const std::string& path) { return pathFromUtf8(path).wstring(); }

std::string systemError(const std::string& what) {
    return what + ": " + std::system_category().message(static_cast<int>(::GetLastError()));
}

void removeFile(const std::string& path) { ::DeleteFileW(wide(path).c_str()); }

// The lock is the folder's lock file held open without sharing: nobody else can open it until
// this process closes it or ends, however it ends. -1 when it is held elsewhere or cannot be had.
intptr_t tryLock(const std::string& folder, bool create) {
    HANDLE h = ::CreateFileW(wide(folder + "/" + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

void closeLock(intptr_t lock) { ::CloseHandle(reinterpret_cast<HANDLE>(lock)); }

// Writes the parts to path (new or replacing it, or appended to the existing file) and waits until
// they are on disk.
bool writeSynced(const std::string& path, std::initializer_list<std::string_view> parts, bool append) {
    HANDLE h = ::CreateFileW(wide(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, 0, nullptr,
                             append ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (std::string_view part : parts) {
        while (ok && !part.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(part.size(), 1u << 30));
            DWORD written = 0;
            ok = ::WriteFile(h, part.data(), chunk, &written, nullptr) && written > 0;
            part.remove_prefix(written);
        }
    }
    ok = ok && ::FlushFileBuffers(h);
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    ::SetLastError(error);
    return ok;
}

// Windows has no unbuffered output for a buffer of this shape: the image goes through the cache.
bool writeImageSynced(const std::string& path, PageBuffer& image) {
    return writeSynced(path, {image.view()}, false);
}

bool renameOver(const std::string& from, const std::string& to) {
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

std::string readWhole(const std::string& path) {
    std::string bytes, why;
    platform::readRegular(path, bytes, SIZE_MAX, why);
    return bytes;
}

// True for a regular file (not a link), with its time of last change in seconds since the epoch.
bool regularFile(const std::string& path, long long& modified) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path native = pathFromUtf8(path);
    if (!fs::is_regular_file(fs::symlink_status(native, ec))) return false;
    const auto time = fs::last_write_time(native, ec);
    if (ec) return false;
    modified = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::file_clock::to_sys(time).time_since_epoch())
                   .count();
    return true;
}

// A new folder "<prefix>XXXXXX" in parent, locked before anyone could take it: the lock file is
// created and held in one call. False when none could be made.
bool makeLockedFolder(const std::string& parent, std::string& folder, intptr_t& lock) {
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "i-";
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::string candidate = parent + "/" + name;
        if (!::CreateDirectoryW(wide(candidate).c_str(), nullptr)) {
            if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        lock = tryLock(candidate, true);
        if (lock < 0) {
            ::RemoveDirectoryW(wide(candidate).c_str());
            return false;
        }
        folder = candidate;
        return true;
    }
    return false;
}

// Removes the copies, the lock file and the folder itself (only files this program writes), and
// lets go of the lock, which must be closed before its file can go.
void removeFolder(const std::string& folder, intptr_t lock) {
    for (const std::string& name : entryNames(folder))
        if (name != kLockName) removeFile(folder + "/" + name);
    closeLock(lock);
    removeFile(folder + "/" + kLockName);
    ::RemoveDirectoryW(wide(folder).c_str());
}
#else
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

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

// Writes the parts to path (new or replacing it, or appended to the existing file) and waits until
// they are on disk.
bool writeSynced(const std::string& path, std::initializer_list<std::string_view> parts, bool append) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_CREAT | O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::string_view part : parts) ok = ok && writeAll(fd, part);
    ok = ok && ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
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

bool writeImageSynced(const std::string& path, PageBuffer& image) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool ok = writeImage(fd, image) && ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool renameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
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

// True for a regular file (not a link), with its time of last change in seconds since the epoch.
bool regularFile(const std::string& path, long long& modified) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    modified = st.st_mtime;
    return true;
}

// Opens and locks folder/lock without waiting; -1 when it is held elsewhere or cannot be had.
intptr_t tryLock(const std::string& folder, bool create) {
    const std::string path = folder + "/" + kLockName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeLock(intptr_t lock) { ::close(static_cast<int>(lock)); }

// Removes the copies, the lock file and the folder itself (only files this program writes), then
// lets go of the lock.
void removeFolder(const std::string& folder, intptr_t lock) {
    for (const std::string& name : entryNames(folder))
        if (name != kLockName) removeFile(folder + "/" + name);
    ::unlink((folder + "/" + kLockName).c_str());
    ::rmdir(folder.c_str());
    closeLock(lock);
}

// A new folder "i-XXXXXX" in parent, holding its lock. It is made under a name nobody scans and
// renamed once locked, so another editor never sees it without its lock.
bool makeLockedFolder(const std::string& parent, std::string& folder, intptr_t& lock) {
    std::string pattern = parent + "/new-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    const intptr_t held = tryLock(pattern, true);
    if (held < 0) {
        ::rmdir(pattern.c_str());
        return false;
    }
    const std::string final = parent + "/i-" + pattern.substr(pattern.size() - 6);
    if (::rename(pattern.c_str(), final.c_str()) != 0) {
        removeFolder(pattern, held);
        return false;
    }
    folder = final;
    lock = held;
    return true;
}
#endif

}  // namespace

std::string recoveryHeader(const RecoveryCopy& meta, size_t textLength) {
    std::string out(kMagic);
    appendField(out, "path", meta.path);
    appendField(out, "encoding", meta.encoding);
    appendField(out, "lineend", lineEndName(meta.lineEnd));
    if (meta.disk.known)
        out += "disk " + std::to_string(meta.disk.size) + " " + std::to_string(meta.disk.modified) + " " +
               std::to_string(meta.disk.hash) + "\n";
    out += "caret " + std::to_string(meta.caret < 0 ? 0 : meta.caret) + "\n";
    if (meta.base != 0) out += "base " + std::to_string(meta.base) + "\n";
    out += "text " + std::to_string(textLength) + "\n";
    return out;
}

bool parseRecoveryCopy(std::string_view bytes, RecoveryCopy& copy) {
    const bool first = bytes.substr(0, kFirstMagic.size()) == kFirstMagic;
    if (!first && bytes.substr(0, kMagic.size()) != kMagic) return false;
    std::string_view rest = bytes.substr(kMagic.size());
    std::string_view path, encoding, lineEnd, text;
    long long n = 0, caret = 0;
    if (!takeField(rest, "path", true, path, n) || rest.substr(0, 1) != "\n") return false;
    rest.remove_prefix(1);
    if (!takeField(rest, "encoding", true, encoding, n) || rest.substr(0, 1) != "\n") return false;
    rest.remove_prefix(1);
    RecoveryCopy read;
    if (!first) {
        if (!takeField(rest, "lineend", true, lineEnd, n) || rest.substr(0, 1) != "\n") return false;
        rest.remove_prefix(1);
        if (!lineEndFromName(lineEnd, read.lineEnd)) return false;
        if (rest.substr(0, 5) == "disk " && !takeStamp(rest, read.disk)) return false;
    }
    if (!takeField(rest, "caret", false, text, caret)) return false;
    long long base = 0;
    if (rest.substr(0, 5) == "base " && !takeField(rest, "base", false, text, base)) return false;
    if (!takeField(rest, "text", true, text, n) || !rest.empty()) return false;
    // Restored into a path that depends on where the editor starts, a copy would be saved over
    // some other file.
    if (!path.empty() && !absolutePath(path)) return false;
    read.base = static_cast<uint64_t>(base);
    read.path = path;
    read.encoding = encoding;
    read.caret = static_cast<long>(caret);
    read.text = text;
    if (first) read.lineEnd = majorityLineEnd(read.text);
    copy = std::move(read);
    return true;
}

std::string recoveryFolder(std::string* error) {
#ifdef _WIN32
    // The user's own local application data, which other users cannot reach.
    const std::string local = platform::environmentText("LOCALAPPDATA");
    if (local.empty()) {
        if (error) *error = "LOCALAPPDATA names no folder";
        return {};
    }
    const std::string folder = local + "\\mirscript\\recovery";
    if (!makePrivateFolder(folder, error) || !isPrivateFolder(folder, error)) return {};
    return folder;
#else
    return privateStateFolder("recovery", error);
#endif
}

RecoveryInstance::RecoveryInstance(const std::string& recoveryFolder) {
    makeLockedFolder(recoveryFolder, folder_, lock_);
}

RecoveryInstance::~RecoveryInstance() {
    if (lock_ >= 0) removeFolder(folder_, lock_);
}

std::string RecoveryInstance::copyPath(long id) const {
    return folder_ + "/copy-" + std::to_string(id) + std::string(kCopySuffix);
}

bool RecoveryInstance::write(long id, const RecoveryCopy& meta, std::string_view textHead,
                             std::string_view textTail, std::string* error) const {
    const std::string header = recoveryHeader(meta, textHead.size() + textTail.size());
    return replaceCopy(
        id,
        [&](const std::string& temp) {
            return writeSynced(temp, {header, textHead, textTail}, false);
        },
        error);
}

bool RecoveryInstance::write(long id, PageBuffer& image, std::string* error) const {
    return replaceCopy(
        id, [&](const std::string& temp) { return writeImageSynced(temp, image); }, error);
}

bool RecoveryInstance::replaceCopy(long id, const std::function<bool(const std::string&)>& fill,
                                   std::string* error) const {
    if (!valid()) {
        if (error) *error = "no recovery folder";
        return false;
    }
    const std::string target = copyPath(id);
    const std::string temp = target + ".part";
    if (!fill(temp)) {
        if (error) *error = systemError(temp);
        removeFile(temp);
        return false;
    }
    if (!renameOver(temp, target)) {
        if (error) *error = systemError(target);
        removeFile(temp);
        return false;
    }
    // The journal of the copy replaced names another base and is no longer read.
    removeFile(journalPath(id));
    return true;
}

bool RecoveryInstance::appendJournal(long id, uint64_t base, std::string_view batches, bool start,
                                     std::string* error) const {
    if (!valid()) {
        if (error) *error = "no recovery folder";
        return false;
    }
    const std::string path = journalPath(id);
    const bool ok = start ? writeSynced(path, {recoveryJournalHeader(base), batches}, false)
                          : writeSynced(path, {batches}, true);
    if (!ok && error) *error = systemError(path);
    return ok;
}

void RecoveryInstance::remove(long id) const {
    if (!valid()) return;
    removeFile(copyPath(id));
    removeFile(journalPath(id));
}

void OrphanCopies::collect(const std::string& recoveryFolder) {
    std::vector<std::string> folders;
    for (const std::string& name : entryNames(recoveryFolder))
        if (name.compare(0, 2, "i-") == 0) folders.push_back(recoveryFolder + "/" + name);
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        if (!isPrivateFolder(folder)) continue;
        const intptr_t lock = tryLock(folder, false);
        if (lock < 0) continue;  // a running editor holds it
        held_.push_back({folder, lock});
        for (const std::string& name : entryNames(folder)) {
            if (!hasCopySuffix(name)) continue;
            OrphanCopy orphan;
            orphan.file = folder + "/" + name;
            if (!isPrivateFile(orphan.file) || !regularFile(orphan.file, orphan.modified)) continue;
            if (!parseRecoveryCopy(readWhole(orphan.file), orphan.copy)) continue;
            if (orphan.copy.base != 0) {
                const std::string journal = orphan.file + ".log";
                long long journalModified = 0;
                if (regularFile(journal, journalModified) &&
                    applyRecoveryJournal(readWhole(journal), orphan.copy.base, orphan.copy.text,
                                         orphan.copy.caret))
                    orphan.modified = std::max(orphan.modified, journalModified);
            }
            copies_.push_back(std::move(orphan));
        }
    }
}

void OrphanCopies::forget(const OrphanCopy& copy) const {
    removeFile(copy.file);
    removeFile(copy.file + ".log");
}

void OrphanCopies::release() {
    for (const Held& h : held_) {
        // Only a folder with no copy left goes; one whose copies were kept stays for next time.
        const std::vector<std::string> names = entryNames(h.folder);
        if (std::none_of(names.begin(), names.end(), hasCopySuffix)) removeFolder(h.folder, h.lock);
        else closeLock(h.lock);
    }
    held_.clear();
    copies_.clear();
}

}  // namespace ms
