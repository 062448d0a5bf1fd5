#include "app/base_folder.h"

#include <cstdlib>

namespace ms {

std::string baseFolderFor(std::string_view executableFolder) {
    const char* home = std::getenv("MIRSCRIPT_HOME");
    std::string folder = (home && *home) ? std::string(home) : std::string(executableFolder);
    if (folder.empty()) folder.push_back('.');
    if (folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace ms
