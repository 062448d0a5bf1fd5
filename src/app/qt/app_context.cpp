#include "app/qt/app_context.h"

#include "app/base_folder.h"

namespace ms {

AppContext& appContext() {
    static AppContext context;
    return context;
}

std::string AppContext::runFolder() const {
    std::string folder = baseFolder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void initBaseFolder(const std::string& executableFolder) {
    appContext().baseFolder = baseFolderFor(executableFolder);
}

}  // namespace ms
