/*
 * Reads the preview's background picture, giving empty bytes for no name, "0", a missing or
 * non-regular file, or one over the size limit.
 */
#include "preview/background_picture.h"

#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/utf8_path.h"

namespace ms {

std::string readBackgroundPicture(std::string_view path) {
    if (path.empty() || path == "0") return {};
    const std::string resolved = resolvePath(path);
    const std::filesystem::path native = pathFromUtf8(resolved);
    std::error_code ec;
    // The size is checked before anything is read; any filesystem error also gives empty bytes.
    if (!std::filesystem::is_regular_file(native, ec) ||
        std::filesystem::file_size(native, ec) > kMaxBackgroundPictureBytes || ec)
        return {};
    return readFileOrEmpty(resolved);
}

}  // namespace ms
