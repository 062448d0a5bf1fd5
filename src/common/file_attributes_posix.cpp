// Extended attributes on Linux and other POSIX systems with the xattr calls.
#ifndef _WIN32

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/file_attributes.h"

namespace ms::platform {

namespace {

bool unsupported(int err) { return err == ENOTSUP || err == ENOSYS; }

// Names of the attributes, or nullopt-like false when they cannot be listed (other than "none
// supported here", which reads as no names).
bool listNames(int fd, const std::string* path, std::vector<std::string>& names) {
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = path ? ::llistxattr(path->c_str(), nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (size < 0) return unsupported(errno);
        if (size == 0) return true;
        std::string buffer(static_cast<size_t>(size), '\0');
        size = path ? ::llistxattr(path->c_str(), buffer.data(), buffer.size())
                    : ::flistxattr(fd, buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE) continue;  // it grew meanwhile
        if (size < 0) return unsupported(errno);
        buffer.resize(static_cast<size_t>(size));
        for (size_t at = 0; at < buffer.size();) {
            const size_t end = buffer.find('\0', at);
            const size_t stop = end == std::string::npos ? buffer.size() : end;
            if (stop > at) names.push_back(buffer.substr(at, stop - at));
            at = stop + 1;
        }
        return true;
    }
    return false;
}

bool valueOf(int fd, const std::string* path, const std::string& name, std::string& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = path ? ::lgetxattr(path->c_str(), name.c_str(), nullptr, 0)
                            : ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<size_t>(size), '\0');
        size = path ? ::lgetxattr(path->c_str(), name.c_str(), value.data(), value.size())
                    : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        return true;
    }
    return false;
}

}  // namespace

bool carryAttributes(int fd, const std::string& target, uint32_t mode) {
    struct stat mine {};
    // fchmod leaves out the set-group-ID bit for a group the user is not in, without an error.
    if (::fstat(fd, &mine) != 0 || (mine.st_mode & 07777) != (mode & 07777)) return false;
    std::vector<std::string> theirs, ours;
    if (!listNames(-1, &target, theirs) || !listNames(fd, nullptr, ours)) return false;
    for (const std::string& name : theirs) {
        std::string value, current;
        if (!valueOf(-1, &target, name, value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        // Set only what differs: a security label the folder already gave the new file may not be
        // settable by the user at all.
        if (valueOf(fd, nullptr, name, current) && current == value) continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    for (const std::string& name : ours) {
        bool kept = false;
        for (const std::string& other : theirs) kept = kept || other == name;
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return false;
    }
    // Setting an ACL sets the group bits from its mask; anything else means it did not take.
    return ::fstat(fd, &mine) == 0 && (mine.st_mode & 07777) == (mode & 07777);
}

}  // namespace ms::platform

#endif  // !_WIN32
