#include "common/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
