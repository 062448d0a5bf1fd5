/*
 * Takes an exclusive lock on a lock file for the object's lifetime: LockFileEx on a Windows
 * handle, flock on a POSIX descriptor. On any failure handle_ stays -1, so locked() is false; the
 * destructor closes the handle, which releases the lock.
 */
#include "common/file_lock.h"

#ifdef _WIN32
#include "common/windows_api.h"

#include "common/utf8_path.h"

namespace ms {

FileLock::FileLock(const std::string& path) {
    HANDLE h = ::CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    // Locks the full range from offset zero (both length halves MAXDWORD), waiting until it is
    // free.
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        ::CloseHandle(h);
        return;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
}

FileLock::~FileLock() {
    if (handle_ >= 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace ms

#else

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace ms {

FileLock::FileLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // A signal interrupting the wait retries it; any other error gives up unlocked.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    handle_ = fd;
}

FileLock::~FileLock() {
    if (handle_ >= 0) ::close(handle_);
}

}  // namespace ms

#endif  // _WIN32
