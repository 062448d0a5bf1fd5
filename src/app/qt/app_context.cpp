#include "app/qt/app_context.h"

namespace ms {

AppContext& appContext() {
    static AppContext context;
    return context;
}

bool AppContext::loadCommands(int kind, std::string* problem) {
    const std::string dataPath = locations.dataPath("data" + std::to_string(kind));
    return commands.loadFiles(dataPath,
                              locations.baseUsable ? usageFilePath(baseFolder, kind) : std::string(),
                              locations.passwordFor(dataPath), problem);
}

std::string initBaseFolder(const std::string& executableFolder) {
    std::string notice;
    AppContext& ctx = appContext();
    ctx.locations = establishLocations(executableFolder, &notice);
    ctx.baseFolder = ctx.locations.baseFolder;
    return notice;
}

}  // namespace ms
