#pragma once
// FileLock: an exclusive lock (flock) on a lock file, held for the object's lifetime. Processes
// of this user that take the same lock file run the guarded step one after another. The lock
// file is created with mode 0600 and never followed through a symbolic link; when it cannot be
// opened, locked() is false and the caller decides whether to go on unguarded.
#include <cstdint>
#include <string>

namespace ms {

class FileLock {
public:
    explicit FileLock(const std::string& path);  // waits until the lock is free
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return handle_ >= 0; }

private:
    intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

}  // namespace ms
