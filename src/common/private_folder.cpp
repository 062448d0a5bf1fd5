#include "common/private_folder.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "common/utf8_path.h"

namespace ms {

// A folder under the user's own profile is reachable by that user alone by default.
bool makePrivateFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(pathFromUtf8(folder), ec);
    if (ec && error) *error = folder + ": " + ec.message();
    return !ec;
}

bool isPrivateFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(pathFromUtf8(folder), ec);
    if (!ec && status.type() == std::filesystem::file_type::directory) return true;
    if (error) *error = folder + (ec ? ": " + ec.message() : std::string(" is not a folder"));
    return false;
}

}  // namespace ms

#else
#include <sys/stat.h>
#include <unistd.h>

namespace ms {

bool makePrivateFolder(const std::string& folder, std::string* error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool isPrivateFolder(const std::string& folder, std::string* error) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (error) *error = folder + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    if (S_ISLNK(st.st_mode)) why = "is a symbolic link";
    else if (!S_ISDIR(st.st_mode)) why = "is not a folder";
    else if (st.st_uid != ::geteuid()) why = "belongs to another user";
    else if ((st.st_mode & 0777) != 0700) why = "can be reached by other users (mode is not 0700)";
    if (why.empty()) return true;
    if (error) *error = folder + " " + why;
    return false;
}

}  // namespace ms
#endif  // _WIN32
