/*
 * Creates and checks the folders and files that hold this user's private state. On POSIX systems
 * each check reads the entry with lstat, fstat or stat and tests its type, owner and mode bits;
 * makePrivateFolders checks each prefix of a path from the root before the last level is made by
 * makePrivateFolder, which ends with isPrivateFolder. On Windows the functions only create folders
 * or test their type, and the trust and link checks return true.
 */
#include "common/private_folder.h"

#include <cerrno>
#include <cstring>

#include "common/file_platform.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "common/utf8_path.h"

namespace ms {

// A folder under the user's own profile is reachable by that user alone by default.
bool makePrivateFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    // create_directories also makes every missing folder above, so makePrivateFolders needs
    // nothing more here.
    std::filesystem::create_directories(pathFromUtf8(folder), ec);
    if (ec && error) *error = folder + ": " + ec.message();
    return !ec;
}

bool makePrivateFolders(const std::string& folder, std::string* error) {
    return makePrivateFolder(folder, error);
}

bool isPrivateFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(pathFromUtf8(folder), ec);
    if (!ec && status.type() == std::filesystem::file_type::directory) return true;
    if (error) *error = folder + (ec ? ": " + ec.message() : std::string(" is not a folder"));
    return false;
}

bool isPrivateFile(const std::string& path, std::string* error, int) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(pathFromUtf8(path), ec);
    if (!ec && status.type() == std::filesystem::file_type::regular) return true;
    if (error) *error = path + (ec ? ": " + ec.message() : std::string(" is not a regular file"));
    return false;
}

bool isTrustedFolder(const std::string&, std::string*) { return true; }
bool ownsFolder(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(pathFromUtf8(folder), ec);
}

bool mayFollowLink(const std::string&, unsigned, std::string*) { return true; }

std::string privateStateFolder(std::string_view sub, std::string* error) {
    const std::string folder = sub.empty() ? platform::defaultStateFolder()
                                           : platform::defaultStateFolder() + "\\" + std::string(sub);
    return makePrivateFolder(folder, error) ? folder : std::string();
}

}  // namespace ms

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ms {

namespace {

std::string describe(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// Why st (of a folder we would keep private things in) is not fit; empty when it is.
std::string privateFolderProblem(const struct stat& st) {
    // S_ISLNK can hold here because the only caller passes an lstat result.
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    // Only the permission bits are compared, so set-id or sticky bits do not fail the check,
    // though makePrivateFolder resets them.
    if ((st.st_mode & 0777) != 0700) return "can be reached by other users (mode is not 0700)";
    return {};
}

}  // namespace

bool makePrivateFolder(const std::string& folder, std::string* error) {
    // EEXIST is accepted: the folder, or whatever sits at the name, is judged below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = describe(folder, errno);
        return false;
    }
    // Opened without following a link, so the mode repaired is that of the folder judged.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Only a folder owned by this user is repaired; another user's folder keeps its mode and fails
    // the final check.
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 07777) != 0700)
            ::fchmod(fd, 0700);
        ::close(fd);
    }
    // The final check runs lstat on the name again, so a folder that could not be opened or
    // repaired is still judged.
    return isPrivateFolder(folder, error);
}

bool makePrivateFolders(const std::string& folder, std::string* error) {
    // Starting the search at index 1 skips a leading "/", so the root itself is never made or
    // checked; for "/home/u/.local/state" the prefixes "/home", "/home/u" and "/home/u/.local"
    // are.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = describe(above, errno);
            return false;
        }
        // Whoever may rename entries of a folder above could swap ours for theirs later.
        struct stat st {};
        if (::lstat(above.c_str(), &st) != 0) {
            if (error) *error = describe(above, errno);
            return false;
        }
        const bool trustedOwner = st.st_uid == ::geteuid() || st.st_uid == 0;
        // In a sticky folder others may remove or rename only their own entries, so writable bits
        // matter only without S_ISVTX; a group write counts only for a group other than this
        // user's.
        const bool othersMayRename =
            ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid())) &&
            (st.st_mode & S_ISVTX) == 0;
        // The writable test applies only to a folder entry; a link at this level passes when its
        // owner is accepted.
        if (!trustedOwner || (S_ISDIR(st.st_mode) && othersMayRename)) {
            if (error)
                *error =
                    above + (trustedOwner ? " may be changed by other users" : " belongs to another user");
            errno = EACCES;
            return false;
        }
    }
    return makePrivateFolder(folder, error);
}

bool isPrivateFolder(const std::string& folder, std::string* error) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (error) *error = describe(folder, errno);
        return false;
    }
    const std::string why = privateFolderProblem(st);
    if (why.empty()) return true;
    if (error) *error = folder + " " + why;
    errno = EACCES;
    return false;
}

bool isPrivateFile(const std::string& path, std::string* error, int fd) {
    struct stat st {};
    // With a descriptor the file actually opened is judged, so a name swapped after opening does
    // not change the answer.
    if ((fd >= 0 ? ::fstat(fd, &st) : ::lstat(path.c_str(), &st)) != 0) {
        if (error) *error = describe(path, errno);
        return false;
    }
    // A link count other than one means the file also has a name elsewhere.
    const char* why = S_ISLNK(st.st_mode)        ? "is a symbolic link"
                      : !S_ISREG(st.st_mode)     ? "is not a regular file"
                      : st.st_uid != ::geteuid() ? "belongs to another user"
                      : (st.st_mode & 0077) != 0 ? "can be reached by other users"
                      : st.st_nlink != 1         ? "has another name (a hard link)"
                                                 : nullptr;
    if (!why) return true;
    if (error) *error = path + " " + why;
    return false;
}

bool isTrustedFolder(const std::string& folder, std::string* error) {
    struct stat st {};
    // stat follows links, so the folder reached is judged, not the link.
    if (::stat(folder.c_str(), &st) != 0) {
        if (error) *error = describe(folder, errno);
        return false;
    }
    const char* why = !S_ISDIR(st.st_mode)                         ? "is not a folder"
                      : st.st_uid != ::geteuid() && st.st_uid != 0 ? "belongs to another user"
                      : (st.st_mode & S_IWOTH) != 0                ? "may be written by every user"
                      : (st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid()
                          ? "may be written by the members of another group"
                          : nullptr;
    if (!why) return true;
    if (error) *error = folder + " " + why;
    return false;
}

bool ownsFolder(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool mayFollowLink(const std::string& path, unsigned linkOwner, std::string* why) {
    if (linkOwner == ::geteuid()) return true;
    const size_t slash = path.find_last_of('/');
    // The other accepted maker is the owner of the folder holding the link; for a bare name that
    // folder is ".", for "/x" it is "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && st.st_uid == linkOwner) return true;
    if (why) *why = path + ": a symbolic link made by another user, not followed";
    return false;
}

std::string privateStateFolder(std::string_view sub, std::string* error) {
    std::string folder = platform::defaultStateFolder();
    // The base folder is made level by level, with the checks on every folder above it; sub is one
    // more level and is only made private.
    if (!makePrivateFolders(folder, error)) return {};
    if (!sub.empty()) {
        folder += "/";
        folder += sub;
        if (!makePrivateFolder(folder, error)) return {};
    }
    return folder;
}

}  // namespace ms
#endif  // _WIN32
