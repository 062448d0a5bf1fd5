#include "app/qt/app_context.h"

#include <cstdlib>

namespace ms {

AppContext& appContext() {
    static AppContext context;
    return context;
}

void initBaseFolder(const std::string& executableFolder) {
    const char* home = std::getenv("MIRSCRIPT_HOME");
    std::string folder = (home && *home) ? std::string(home) : executableFolder;
    if (folder.empty()) folder.push_back('.');
    if (folder.back() != '/') folder.push_back('/');
    appContext().baseFolder = std::move(folder);
}

}  // namespace ms
