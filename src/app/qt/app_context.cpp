/*
 * Keeps one process-wide AppContext and sends command-table loading and usage saving through its
 * Locations. initBaseFolder must fill those Locations before either call is made.
 */
#include "app/qt/app_context.h"

#include "app/instance_channel.h"
#include "common/file_lock.h"

namespace ms {

AppContext& appContext() {
    static AppContext context;
    return context;
}

bool AppContext::loadCommands(int kind, CommandTable& table, std::string* problem) const {
    const std::string dataPath = locations.dataPath("data" + std::to_string(kind));
    // When the base folder is not usable, an empty usage path is passed, so only the data file is
    // read.
    return table.loadFiles(dataPath, locations.baseUsable ? usageFilePath(baseFolder, kind) : std::string(),
                           locations.passwordFor(dataPath), problem);
}

void AppContext::saveUsage(CommandTable& table, int kind) const {
    if (!locations.baseUsable) return;
    // The lock is held until the function returns, so the whole usage write runs under it.
    FileLock shared(sharedWritesLockPath(baseFolder));
    table.saveUsage(baseFolder, kind);
}

std::string initBaseFolder(const std::string& executableFolder) {
    std::string notice;
    AppContext& ctx = appContext();
    ctx.locations = establishLocations(executableFolder, &notice);
    ctx.baseFolder = ctx.locations.baseFolder;
    return notice;
}

}  // namespace ms
