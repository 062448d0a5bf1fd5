#include "preview/background_picture.h"

#include <sys/stat.h>

#include "common/file_io.h"
#include "common/path_resolve.h"

namespace ms {

std::string readBackgroundPicture(std::string_view path) {
    if (path.empty() || path == "0") return {};
    const std::string resolved = resolvePath(path);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxBackgroundPictureBytes)
        return {};
    return readFileOrEmpty(resolved);
}

}  // namespace ms
