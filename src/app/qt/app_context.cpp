#include "app/qt/app_context.h"

#include "app/base_folder.h"

namespace ms {

AppContext& appContext() {
    static AppContext context;
    return context;
}

void initBaseFolder(const std::string& executableFolder) {
    appContext().baseFolder = baseFolderFor(executableFolder);
}

}  // namespace ms
